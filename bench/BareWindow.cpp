// The floor for start-up measurements: a Qt program that shows one empty
// window, and with VANTREL_EXIT_WHEN_SHOWN set quits as the editor does.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    if (qEnvironmentVariableIsSet("VANTREL_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
