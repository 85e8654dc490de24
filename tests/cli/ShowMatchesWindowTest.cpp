// `vantrel-cli show --json` against the window: the same file opened both
// ways, through File > Open in a real frmEditor and through the program,
// must show the same value in every text box and slot list, for a state of
// every kind; and what the window saves, the program reads back.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>

#include "CliState.h"
#include "CommonDialog.h"
#include "Messages.h"
#include "frmEditor.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

class PathChooser final : public FileChooser {
public:
    explicit PathChooser(std::filesystem::path path) : path_(std::move(path)) {}
    std::optional<std::filesystem::path> ChooseFileToOpen(QWidget*, const OpenRequest&) override { return path_; }

private:
    std::filesystem::path path_;
};

// The JSON names and the controls that show them, written out here on
// their own rather than taken from either front end.
struct CharacterKey {
    const char* name;
    int index;       // in the per-character arrays
    int magicIndex;  // in the MP arrays; -1 for none
};
constexpr CharacterKey kCharacters[] = {{"hero", 0, -1}, {"girl", 1, 0}, {"sprite", 2, 1}};
struct ValueKey {
    const char* name;
    const char* control;
    bool magicUsersOnly;
};
constexpr ValueKey kValues[] = {
    {"level", "txtLevel", false}, {"hp", "txtHPL", false},        {"max-hp", "txtHPR", false},
    {"mp", "txtMPL", true},       {"max-mp", "txtMPR", true},     {"strength", "txtStr", false},
    {"agility", "txtAgi", false}, {"constitution", "txtCon", false}, {"intelligence", "txtInt", false},
    {"wisdom", "txtWis", false},  {"hit", "txtHit", false},       {"attack", "txtAtt", false},
    {"evade", "txtEva", false},   {"defense", "txtDef", false},   {"magic-defense", "txtMag", false},
};
constexpr std::pair<const char*, const char*> kRuns[] = {{"helmet", "cboHelmet"}, {"armor", "cboArmor"}, {"accessory", "cboAcc"}};

QString Control(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

QJsonObject ShowJson(const QString& path) {
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI), {QStringLiteral("show"), path, QStringLiteral("--json")});
    EXPECT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(cli.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

class CountingMessages final : public Messages {
public:
    void Saved(QWidget*) override { ++saved; }
    void Problem(QWidget*, const QString& text) override { problems << text; }
    bool AskOverwrite(QWidget*, const QString&) override { return false; }
    int saved = 0;
    QStringList problems;
};

// A state file of each kind: the tests' own ZSNES state, and states the
// real emulators wrote, in place and compressed.
struct Kind {
    const char* name;
    const char* fixture;  // none: the tests' own ZSNES state
    const char* format;
    const char* slot = nullptr;  // of an archive of slots
};
const Kind kKinds[] = {
    {"Zsnes", nullptr, "zsnes"},
    {"Snes9x", "snes9x-v12.state", "snes9x"},
    {"Snes9xGzip", "snes9x-standalone.000", "gzip/snes9x"},
    {"BsnesSram", "bsnes-mercury-balanced-sram8.state", "bsnes"},
    {"RetroArchRzipSnes9x", "retroarch-snes9x.state", "rzip/retroarch/snes9x"},
    {"RetroArchRzipBsnes", "retroarch-bsnes-mercury-balanced.state", "rzip/retroarch/bsnes"},
    {"Bsnes115Sram", "bsnes115-libretro-sram8.state", "bsnes115"},
    {"BsnesSlot", "bsnes115-standalone-layout.bst", "bst/bsnes115"},
    {"BsnesArchive", "bsnes115-standalone-layout.bsz", "bsz/bst/bsnes115", "Quick/Slot 1.bst"},
    {"Mesen2", "mesen2-2.1.1.mss", "mesen2"},
    {"RetroArchRzipMesenS", "retroarch-mesen-s.state", "rzip/retroarch/mesen-s"},
    {"Snes9x2005", "snes9x2005-libretro.state", "snes9x2005"},
};

class ShowMatchesWindow : public ::testing::TestWithParam<Kind> {};

TEST_P(ShowMatchesWindow, EveryFieldAsTheWindowShowsIt) {
    TempDir dir;
    const Kind& kind = GetParam();
    const std::filesystem::path path =
        kind.fixture ? dir.Write(kind.fixture, ReadAll(std::filesystem::path(VANTREL_FIXTURES) / kind.fixture))
                     : dir.Write("slot.zs3", CliState());

    frmEditor window;
    window.OSdlg().SetChooser(std::make_unique<PathChooser>(path));
    auto messages = std::make_unique<CountingMessages>();
    CountingMessages& said = *messages;
    window.SetMessages(std::move(messages));
    window.mnuFileOpen()->trigger();
    ASSERT_EQ(window.OSdlg().FileName(), path) << "the window did not open the file";

    const QJsonObject json = ShowJson(QString::fromStdString(path.string()));
    QStringList expectedKeys;
    for (const CharacterKey& character : kCharacters) {
        SCOPED_TRACE(character.name);
        expectedKeys << QLatin1String(character.name);
        const QJsonObject values = json.value(QLatin1String(character.name)).toObject();
        QStringList keys;
        for (const ValueKey& value : kValues) {
            const int index = value.magicUsersOnly ? character.magicIndex : character.index;
            if (index < 0) continue;
            keys << QLatin1String(value.name);
            const auto* box = window.control<QLineEdit>(Control(value.control, index));
            ASSERT_NE(box, nullptr) << value.control;
            const QJsonValue shown = values.value(QLatin1String(value.name));
            EXPECT_TRUE(shown.isDouble()) << value.name << " is not a number";
            EXPECT_EQ(QString::number(shown.toInteger(-1)), box->text()) << value.name;
        }
        keys.sort();
        QStringList given = values.keys();
        given.sort();
        EXPECT_EQ(given, keys);
    }
    for (const auto& [name, control] : kRuns) {
        SCOPED_TRACE(name);
        expectedKeys << QLatin1String(name);
        const QJsonArray entries = json.value(QLatin1String(name)).toArray();
        ASSERT_EQ(entries.size(), 11);
        for (int k = 0; k < 11; ++k) {
            const auto* list = window.control<QComboBox>(Control(control, k));
            ASSERT_NE(list, nullptr) << control;
            EXPECT_EQ(entries[k].toString(), list->currentText()) << "slot " << k + 1;
        }
    }
    // Besides the values, the kind of state the file is, and what the
    // check boxes write, which the window does not read.
    EXPECT_EQ(json.value(QStringLiteral("format")).toString(), QLatin1String(kind.format));
    expectedKeys << QStringLiteral("format") << QStringLiteral("boxes");
    if (kind.slot) {
        EXPECT_EQ(json.value(QStringLiteral("slot")).toString(), QLatin1String(kind.slot));
        expectedKeys << QStringLiteral("slot");
    }
    expectedKeys.sort();
    QStringList given = json.keys();
    given.sort();
    EXPECT_EQ(given, expectedKeys);

    // A value typed and saved in the window is what the program reads
    // back, in the same kind of file; no other value moves.
    auto* strength = window.control<QLineEdit>(QStringLiteral("txtStr(0)"));
    ASSERT_NE(strength, nullptr);
    strength->setText(QStringLiteral("77"));
    window.mnuFileSave()->trigger();
    ASSERT_EQ(said.saved, 1) << said.problems.join(QLatin1Char('\n')).toStdString();
    QJsonObject expected = json;
    QJsonObject hero = expected.value(QStringLiteral("hero")).toObject();
    hero.insert(QStringLiteral("strength"), 77);
    expected.insert(QStringLiteral("hero"), hero);
    // Lists that showed "Equipped" or "Nothing" were saved empty (0xFF),
    // which reads as "Equipped".
    for (const auto& [name, control] : kRuns) {
        QJsonArray entries = expected.value(QLatin1String(name)).toArray();
        for (auto&& entry : entries)
            if (entry.toString() == QStringLiteral("Nothing")) entry = QStringLiteral("Equipped");
        expected.insert(QLatin1String(name), entries);
    }
    // Every box was unticked, and wrote so: no money, an empty ring, no
    // weapon and no mana power; magic, written only when ticked, as it was.
    QJsonObject boxes = expected.value(QStringLiteral("boxes")).toObject();
    boxes.insert(QStringLiteral("money"), 0);
    QJsonArray ring;
    for (int k = 0; k < 12; ++k) ring.append(QJsonValue::Null);
    boxes.insert(QStringLiteral("item-ring"), ring);
    for (const char* run : {"weapons", "mana"}) {
        QJsonObject unticked = boxes.value(QLatin1String(run)).toObject();
        ASSERT_EQ(unticked.size(), 8) << run;
        for (const QString& box : unticked.keys()) unticked.insert(box, false);
        boxes.insert(QLatin1String(run), unticked);
    }
    expected.insert(QStringLiteral("boxes"), boxes);
    const QJsonObject after = ShowJson(QString::fromStdString(path.string()));
    EXPECT_EQ(after, expected) << QJsonDocument(after).toJson(QJsonDocument::Compact).toStdString() << "\nnot\n"
                               << QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShowMatchesWindow, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
