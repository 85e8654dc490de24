#include "CommandLine.h"

#include <QCommandLineParser>
#include <QtGlobal>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "PathText.h"
#include "frmEditor.h"

namespace vantrel {
namespace {

const QString kDescription = QStringLiteral("Edits character values and equipment in emulator save states.");
const QString kFileName = QStringLiteral("FILE");
const QString kFileHelp = QStringLiteral(
    "A save state to open once the window is shown, as File > Open would. "
    "Only the first FILE is used when several are given.");
const QString kFileSyntax = QStringLiteral("[FILE...]");

// The spellings of QCommandLineParser's own help and version options
// ("-?" only on Windows). --help-all is not among them: it lists the
// window system's options too, which only a full start-up knows.
#ifdef _WIN32
constexpr std::array<std::string_view, 5> kTextOptions{"-h", "--help", "-?", "-v", "--version"};
#else
constexpr std::array<std::string_view, 4> kTextOptions{"-h", "--help", "-v", "--version"};
#endif

// The first argument QCommandLineParser takes as a FILE: any after "--",
// "-" itself, or one that does not start with "-". None of the options
// takes a value, and the parser has refused any unknown one.
std::optional<std::filesystem::path> FirstFile(const Arguments& arguments) {
    const auto dash = std::filesystem::path("-").native().front();
    const auto endOfOptions = std::filesystem::path("--").native();
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (!optionsEnded && argument == endOfOptions) {
            optionsEnded = true;
        } else if (optionsEnded || argument.size() < 2 || argument.front() != dash) {
            return std::filesystem::path(argument);
        }
    }
    return std::nullopt;
}

}  // namespace

StartUp ReadCommandLine(const Arguments& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(kFileName, kFileHelp, kFileSyntax);
    QStringList texts;
    for (const auto& argument : arguments) texts << ShownName(argument);
    parser.process(texts);

    // The parser has the FILEs as text; the file is opened by its own bytes.
    StartUp startUp;
    if (const std::optional<std::filesystem::path> file = FirstFile(arguments)) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(*file, error);
        startUp.file = error ? *file : full;
    }
    return startUp;
}

void StartEditor(frmEditor& editor, const StartUp& startUp) {
    editor.show();
    if (startUp.file) editor.OpenStateLater(*startUp.file);
}

bool AsksOnlyForText(int argc, const char* const* argv) {
    bool asks = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;  // file names follow
        if (std::find(kTextOptions.begin(), kTextOptions.end(), argument) != kTextOptions.end()) {
            asks = true;
        } else if (argument.size() > 1 && argument.front() == '-') {
            return false;  // Qt's own or unknown: left to the full start-up
        }
    }
    return asks;
}

bool LacksADisplay(int argc, const char* const* argv, const Environment& environment) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    auto set = [&](const char* name) {
        const char* value = environment(name);
        return value != nullptr && *value != '\0';
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return false;
    // Qt takes its options with one dash or two, wherever they stand.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") return false;
    }
    return true;
#else
    (void)argc, (void)argv, (void)environment;
    return false;  // the system's own window system is always there
#endif
}

const char* const kNoDisplayText =
    "vantrel: the editor window needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "vantrel-cli shows and sets the same values without one.\n";

}  // namespace vantrel
