#include <QApplication>

#include "frmEditor.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    // Lets Wayland desktops match the window to its installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Vantrel"));
    vantrel::frmEditor editor;
    editor.show();
    return app.exec();
}
