#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "CommandLine.h"
#include "FileAccess.h"
#include "frmEditor.h"

namespace {

// The name and version --version prints and the window system is given.
void NameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
}

// The arguments as the system gave them: on POSIX systems argv's own bytes,
// which QCoreApplication::arguments() turns into text and may not keep.
// QApplication has taken its own options out of argv by now.
vantrel::Arguments SystemArguments([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
#ifdef _WIN32
    vantrel::Arguments arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdWString());
    return arguments;
#else
    return vantrel::Arguments(argv, argv + argc);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    vantrel::sys::ReportFileSizeLimitAsError();  // a save past `ulimit -f` fails and is reported
    // --help and --version print without a window system, as command-line
    // programs do; reading them ends the process.
    if (vantrel::AsksOnlyForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        NameTheProgram();
        vantrel::ReadCommandLine(SystemArguments(argc, argv));
        return EXIT_SUCCESS;
    }
    // Without a window system Qt would abort with advice to reinstall.
    if (vantrel::LacksADisplay(argc, argv, [](const char* name) -> const char* { return std::getenv(name); })) {
        std::fputs(vantrel::kNoDisplayText, stderr);
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    NameTheProgram();
    // Lets Wayland desktops match the window to its installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Vantrel"));
    const vantrel::StartUp startUp = vantrel::ReadCommandLine(SystemArguments(argc, argv));
    vantrel::frmEditor editor;
    vantrel::StartEditor(editor, startUp);
    return app.exec();
}
