#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "frmEditor.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    // Lets Wayland desktops match the window to its installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Vantrel"));
    vantrel::frmEditor editor;
    editor.show();
    // Start-up measurements: end the process after the first pass of the event
    // loop, without taking the window down, so that only start-up is timed.
    if (qEnvironmentVariableIsSet("VANTREL_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, [] { std::_Exit(0); });
    return app.exec();
}
