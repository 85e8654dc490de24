#include <QApplication>
#include <QTimer>

#include "frmEditor.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    // Lets Wayland desktops match the window to its installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Vantrel"));
    vantrel::frmEditor editor;
    editor.show();
    // Start-up measurements: quit after the first pass of the event loop.
    if (qEnvironmentVariableIsSet("VANTREL_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
