// The floors for start-up: a Qt program that shows one empty window or,
// built with BARE_WINDOW_WITH_LABEL, one label. FirstFrame.cpp, linked in
// as into the editor, ends it at its first frame on screen.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
#ifdef BARE_WINDOW_WITH_LABEL
    QLabel window(QStringLiteral("Level:"));
#else
    QWidget window;
#endif
    window.show();
    return app.exec();
}
