// Names whose bytes are not UTF-8: how they are shown, taken from a URL,
// and found again from the name Qt's own file dialog shows.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "PathText.h"
#include "StateFixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::TempDir;

TEST(PathText, ShowBytesThatAreNotUtf8AsReplacementCharacters) {
    EXPECT_EQ(ShownName("/s/bad\xFF\xFE.zst"), QStringLiteral(u"/s/bad\uFFFD\uFFFD.zst"));
    EXPECT_EQ(ShownName("/s/caf\xC3\xA9.zs1"), QStringLiteral(u"/s/caf\u00E9.zs1"));
}

TEST(PathText, UrlGivesTheBytesItsPercentEncodingHolds) {
    EXPECT_EQ(PathOfUrl(QUrl::fromEncoded("file:///s/bad%FF%FE.zst")), fs::path("/s/bad\xFF\xFE.zst"));
    EXPECT_EQ(PathOfUrl(QUrl::fromEncoded("file:///s/a%20b%C3%A9.zs1")), fs::path("/s/a b\xC3\xA9.zs1"));
    EXPECT_EQ(PathOfUrl(QUrl::fromLocalFile(QStringLiteral(u"/s/caf\u00E9 1.zs2"))), fs::path("/s/caf\xC3\xA9 1.zs2"));
}

// A folder of names, some of which show the same.
struct ShownCase {
    const char* name;
    std::string shownAs;                   // relative to the folder, as bytes to show
    std::optional<std::string> found;      // relative to the folder; none when nothing is found
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class PathOfShownNameTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(PathOfShownNameTest, FindsTheOneEntryThatShowsTheSame) {
    const TempDir dir;
    dir.Write("plain.zs1", {});
    dir.Write("bad\xFF.zs1", {});
    dir.Write("twin\xFE.zs2", {});  // these two both show as "twin\uFFFD.zs2"
    dir.Write("twin\xFD.zs2", {});
    fs::create_directory(dir.path() / "saves\xFF");
    dir.Write("saves\xFF/inner.zs3", {});

    const ShownCase& c = GetParam();
    const std::optional<fs::path> found = PathOfShownName(ShownName(dir.path() / c.shownAs));
    if (c.found)
        EXPECT_EQ(found, dir.path() / *c.found);
    else
        EXPECT_EQ(found, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathOfShownNameTest,
    ::testing::Values(ShownCase{"Utf8AsWritten", "plain.zs1", "plain.zs1"},
                      ShownCase{"NotUtf8", "bad\xFF.zs1", "bad\xFF.zs1"},
                      ShownCase{"NotUtf8InAFolder", "saves\xFF/inner.zs3", "saves\xFF/inner.zs3"},
                      ShownCase{"TwoShowTheSame", "twin\xFE.zs2", std::nullopt},
                      ShownCase{"Missing", "gone\xFF.zs1", std::nullopt}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
