// The open dialog's entries: which file names each one lists. ZSNES comes
// first, as the window's default; every state entry takes only its own
// emulator's names, "All Save States" takes what they take together, and
// "All Files" takes anything.
#include <gtest/gtest.h>

#include <QStringList>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "OpenFilter.h"

namespace vantrel {
namespace {

const QString kZsnes = QStringLiteral("Zsnes Save State");
const QString kSnes9x = QStringLiteral("Snes9x Save State");
const QString kRetroArch = QStringLiteral("RetroArch Save State");
const QString kBsnes = QStringLiteral("bsnes Save State");
const QString kMesen2 = QStringLiteral("Mesen2 Save State");
const QString kEveryState = QStringLiteral("All Save States");
const QString kAllFiles = QStringLiteral("All Files");

struct Entry {
    QString description;
    QString filter;  // the entry alone, as a filter of its own
};

// The filter's entries in order.
std::vector<Entry> Entries(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<Entry> entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries.push_back({parts[i], parts[i] + QLatin1Char('|') + parts[i + 1] + QLatin1Char('|')});
    return entries;
}

TEST(OpenFilterTest, EntriesInTheDialogsOrder) {
    std::vector<QString> descriptions;
    for (const Entry& entry : Entries(OpenFilter())) descriptions.push_back(entry.description);
    EXPECT_EQ(descriptions, (std::vector<QString>{kZsnes, kSnes9x, kRetroArch, kBsnes, kMesen2, kEveryState, kAllFiles}));
    // The window's default entry, word for word as it always was.
    EXPECT_TRUE(OpenFilter().startsWith(QStringLiteral("Zsnes Save State|*.zs*|")));
    EXPECT_TRUE(OpenFilter().endsWith(QStringLiteral("All Files|*|")));
    // Drops go by the state entries: the same filter without "All Files".
    EXPECT_EQ(StateFilter() + QStringLiteral("All Files|*|"), OpenFilter());
}

struct Named {
    const char* name;
    const char* entry;  // the one emulator entry that lists it; none for a name no state has
};

void PrintTo(const Named& named, std::ostream* os) { *os << named.name; }

class EntryTakes : public ::testing::TestWithParam<Named> {};

TEST_P(EntryTakes, OnlyItsOwnNamesAndEveryStateEntryTheirSum) {
    const QString name = QString::fromUtf8(GetParam().name);
    const bool state = GetParam().entry != nullptr;
    for (const Entry& entry : Entries(OpenFilter())) {
        bool expected = entry.description == kAllFiles || (state && entry.description == kEveryState) ||
                        (state && entry.description == QString::fromUtf8(GetParam().entry));
        EXPECT_EQ(FilterTakes(entry.filter, name), expected) << entry.description.toStdString();
    }
    EXPECT_EQ(FilterTakes(StateFilter(), name), state);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryTakes,
    ::testing::Values(Named{"game.zst", "Zsnes Save State"}, Named{"GAME.ZS3", "Zsnes Save State"},
                      Named{"game.zs0", "Zsnes Save State"}, Named{"game.000", "Snes9x Save State"},
                      Named{"game.009", "Snes9x Save State"}, Named{"Game.FRZ", "Snes9x Save State"},
                      Named{"game.oops", "Snes9x Save State"}, Named{"game.state", "RetroArch Save State"},
                      Named{"game.state3", "RetroArch Save State"},
                      Named{"game.state.auto", "RetroArch Save State"}, Named{"state-1.bsa", "bsnes Save State"},
                      Named{"game.bst", "bsnes Save State"}, Named{"Game.BSZ", "bsnes Save State"},
                      Named{"game_1.mss", "Mesen2 Save State"}, Named{"GAME_10.MSS", "Mesen2 Save State"},
                      Named{"notes.txt", nullptr}, Named{"game.010", nullptr}, Named{"game.srm", nullptr},
                      Named{"game.state.png", nullptr}, Named{"game.000.bak", nullptr},
                      Named{"game.bsz.zip", nullptr}, Named{"game.ms", nullptr}),
    [](const ::testing::TestParamInfo<Named>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace vantrel
