// The floor for start-up measurements: a Qt program that shows one empty
// window, and with VANTREL_EXIT_WHEN_SHOWN set ends after the first pass of
// the event loop, as the editor does. Built with BARE_WINDOW_WITH_TEXT, the
// window holds one line of text, so it also pays for setting up the fonts.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
#ifdef BARE_WINDOW_WITH_TEXT
    QLabel window(QStringLiteral("Level:"));
#else
    QWidget window;
#endif
    window.show();
    if (qEnvironmentVariableIsSet("VANTREL_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, [] { std::_Exit(0); });
    return app.exec();
}
