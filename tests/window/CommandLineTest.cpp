// The command line: which FILE is opened, and when --help or --version can
// be answered before a window system is opened. Their printed text and Qt's
// own options are checked on the installed program.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

#include "CommandLine.h"

namespace vantrel {
namespace {

struct FileCase {
    const char* name;
    QStringList arguments;
    std::optional<QString> file;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

QString Absolute(const QString& path) { return QDir::current().absoluteFilePath(path); }

class StartUpFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(StartUpFile, IsTheFirstFileAsAFullPath) {
    const StartUp startUp = ReadCommandLine(GetParam().arguments);
    EXPECT_EQ(startUp.file, GetParam().file);
}

const QString kUnusual = QStringLiteral(u"/tmp/a state with spaces and \u00E9.zs3");

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartUpFile,
    ::testing::Values(FileCase{"None", {QStringLiteral("vantrel")}, std::nullopt},
                      FileCase{"SpacesAndAccents", {QStringLiteral("vantrel"), kUnusual}, kUnusual},
                      FileCase{"Relative", {QStringLiteral("vantrel"), QStringLiteral("saves/x.zs1")},
                               Absolute(QStringLiteral("saves/x.zs1"))},
                      FileCase{"SeveralTakeTheFirst",
                               {QStringLiteral("vantrel"), QStringLiteral("/s/one.zst"), QStringLiteral("/s/two.zs2")},
                               QStringLiteral("/s/one.zst")},
                      FileCase{"DashNameAfterDoubleDash",
                               {QStringLiteral("vantrel"), QStringLiteral("--"), QStringLiteral("-odd.zs1")},
                               Absolute(QStringLiteral("-odd.zs1"))}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    std::vector<const char*> argv;
    bool onlyText;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextOnly : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextOnly, IsToldFromAFullStartUp) {
    const std::vector<const char*>& argv = GetParam().argv;
    EXPECT_EQ(AsksOnlyForText(static_cast<int>(argv.size()), argv.data()), GetParam().onlyText);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, TextOnly,
    ::testing::Values(TextCase{"Help", {"vantrel", "--help"}, true}, TextCase{"ShortHelp", {"vantrel", "-h"}, true},
                      TextCase{"Version", {"vantrel", "--version"}, true},
                      TextCase{"ShortVersionAfterAFile", {"vantrel", "x.zs1", "-v"}, true},
                      TextCase{"NoArguments", {"vantrel"}, false}, TextCase{"AFile", {"vantrel", "x.zs1"}, false},
                      TextCase{"StdinDash", {"vantrel", "-"}, false},
                      TextCase{"QtOptionAlongside", {"vantrel", "-platform", "offscreen", "--help"}, false},
                      TextCase{"HelpAllNeedsTheWindowSystem", {"vantrel", "--help-all"}, false},
                      TextCase{"UnknownOption", {"vantrel", "--bogus", "--version"}, false},
                      TextCase{"FileNamedLikeAnOption", {"vantrel", "--", "--help"}, false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
