#include "OpenFilter.h"

#include <QStringList>
#include <array>
#include <span>
#include <string_view>

#include "FileNames.h"
#include "Text.h"

namespace vantrel {
namespace {

namespace fn = filenames;

// ZSNES keeps its one pattern, which also takes *.zs0.
constexpr std::string_view kZsnesPatterns[] = {"*.zs*"};

// An entry's patterns come from up to three of the codec's lists; the
// lists it does not use are empty.
struct Entry {
    const char* description;
    std::array<std::span<const std::string_view>, 3> patterns;
};
// In the dialog's order; the first is the one it starts with.
constexpr Entry kEntries[] = {
    {"Zsnes Save State", {kZsnesPatterns}},
    {"Snes9x Save State", {fn::kSnes9x}},
    {"RetroArch Save State", {fn::kRetroArch}},
    {"bsnes Save State", {fn::kBsnes, fn::kBsnesSlot, fn::kBsnesArchive}},
    {"Mesen2 Save State", {fn::kMesen2}},
};
constexpr const char* kEveryState = "All Save States";
constexpr const char* kAllFiles = "All Files|*|";

// The closing bar lets pairs be joined with no separator: "A" with *.x and *.y gives "A|*.x;*.y|".
QString Pair(const char* description, const QStringList& patterns) {
    return QString::fromUtf8(description) + QLatin1Char('|') + patterns.join(QLatin1Char(';')) + QLatin1Char('|');
}

QStringList Patterns(const Entry& entry) {
    QStringList out;
    for (const std::span<const std::string_view> list : entry.patterns)
        for (std::string_view pattern : list) out << Text(pattern);
    return out;
}

}  // namespace

QString StateFilter() {
    QString filter;
    QStringList every;
    for (const Entry& entry : kEntries) {
        const QStringList patterns = Patterns(entry);
        filter += Pair(entry.description, patterns);
        every << patterns;
    }
    return filter + Pair(kEveryState, every);
}

QString OpenFilter() { return StateFilter() + QString::fromUtf8(kAllFiles); }

}  // namespace vantrel
