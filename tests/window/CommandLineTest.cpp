// The command line: which FILE is opened, when --help or --version can be
// answered before a window system is opened, and when there is none. Their
// printed text and Qt's own options are checked on the installed program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace vantrel {
namespace {

// Feeds three tables of argument lists to ReadCommandLine, AsksOnlyForText and LacksADisplay and
// compares each result with the one written in its row. Each table has a case struct, a fixture
// class that only carries the row, one test body and an instantiation that names the tests after
// the rows. Rows begin with the program name, as argv does. The window-system check gets its
// environment as a lookup function, so its rows do not depend on the variables of the process that
// runs the tests.
struct FileCase {
    // Becomes part of the gtest test name, so it has to be unique in its table and made of letters
    // and digits, without spaces.
    const char* name;
    Arguments arguments;
    std::optional<std::filesystem::path> file;
};

// gtest finds this by argument-dependent lookup and prints the row's name in a failure instead of
// the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Joins without normalising and without looking at the disk: "-" becomes the working directory
// followed by "/-".
std::filesystem::path Absolute(const char* path) { return std::filesystem::current_path() / path; }

class StartUpFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(StartUpFile, IsTheFirstFileAsAFullPath) {
    const StartUp startUp = ReadCommandLine(GetParam().arguments);
    // Compares optionals: no file equals only std::nullopt, and two paths are compared as text, so
    // none of the files has to exist.
    EXPECT_EQ(startUp.file, GetParam().file);
}

// A hex escape runs on through all hex digits that follow it. The dot ends \xA9 here; a letter
// from a to f in its place would be read as part of the escape.
const std::string kUnusual = "/tmp/a state with spaces and \xC3\xA9.zs3";
// Bytes that are not UTF-8 stay as they are.
const std::string kNotUtf8 = "/tmp/bad\xFF\xFE.zst";

// After "--" a name with a leading dash counts as a file, while a lone "-" is one even without it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartUpFile,
    ::testing::Values(FileCase{"None", {"vantrel"}, std::nullopt},
                      FileCase{"SpacesAndAccents", {"vantrel", kUnusual}, kUnusual},
                      FileCase{"NotUtf8", {"vantrel", kNotUtf8}, kNotUtf8},
                      FileCase{"Relative", {"vantrel", "saves/x.zs1"}, Absolute("saves/x.zs1")},
                      FileCase{"RelativeNotUtf8", {"vantrel", "x\xE9.zs1"}, Absolute("x\xE9.zs1")},
                      FileCase{"SeveralTakeTheFirst", {"vantrel", "/s/one.zst", "/s/two.zs2"}, "/s/one.zst"},
                      FileCase{"DashIsAFile", {"vantrel", "-", "/s/two.zs2"}, Absolute("-")},
                      FileCase{"DashNameAfterDoubleDash", {"vantrel", "--", "-odd.zs1"}, Absolute("-odd.zs1")}),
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

// The last row has --help behind "--", where it is a file name, so the answer is false.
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

// Whether a start-up stops before Qt looks for a window system: only
// when nothing names one. What the program prints then, and its exit
// status, are checked on the installed program.
struct DisplayCase {
    const char* name;
    std::vector<const char*> argv;
    std::map<std::string, std::string> environment;
    bool lacks;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class Display : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsLackingOnlyWhenNothingNamesAWindowSystem) {
    const DisplayCase& c = GetParam();
    // Answers as getenv does, with a null pointer for a name that is not in the row. The returned
    // pointer stays valid because the row outlives the call.
    const auto environment = [&](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(LacksADisplay(static_cast<int>(c.argv.size()), c.argv.data(), environment), c.lacks);
}

// Variables that are set but empty count as naming nothing, and so does a -platform that ends the
// list without a value.
INSTANTIATE_TEST_SUITE_P(
    Sessions, Display,
    ::testing::Values(DisplayCase{"NoneAtAll", {"vantrel"}, {{"HOME", "/home/u"}}, true},
                      DisplayCase{"NoneWithAFile", {"vantrel", "x.zs1"}, {}, true},
                      DisplayCase{"EmptyVariables", {"vantrel"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, true},
                      DisplayCase{"X11", {"vantrel"}, {{"DISPLAY", ":0"}}, false},
                      DisplayCase{"Wayland", {"vantrel"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
                      DisplayCase{"PlatformVariable", {"vantrel"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
                      DisplayCase{"PlatformArgument", {"vantrel", "-platform", "offscreen"}, {}, false},
                      DisplayCase{"PlatformArgumentTwoDashes", {"vantrel", "x.zs1", "--platform", "vnc"}, {}, false},
                      DisplayCase{"PlatformArgumentWithoutAName", {"vantrel", "-platform"}, {}, true}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
