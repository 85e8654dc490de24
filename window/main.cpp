#include <QApplication>

#include "frmEditor.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    vantrel::frmEditor editor;
    editor.show();
    return app.exec();
}
