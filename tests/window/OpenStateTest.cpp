// The ways into a state: a FILE on the command line, opened once the window
// is shown, a file dropped on the window, and the real open dialog. Each
// must end as File > Open does: the values shown, the file the save target,
// or a message and nothing changed; and each keeps a name whose bytes are
// not UTF-8 as it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

#include "CommandLine.h"
#include "Controls.h"
#include "PathText.h"
#include "Messages.h"
#include "ModalHelper.h"
#include "StateFixture.h"
#include "StateStore.h"
#include "TabStrip.h"
#include "frmEditor.h"

namespace vantrel {
namespace {

using namespace vantrel::testing;

constexpr int kHeroPage = 4;
const QString kHeroStrength = QStringLiteral("txtStr(0)");
// Names as a file manager or a shell hands them over: spaces and an accent,
// upper case, and bytes that are not UTF-8 (which no QString can hold).
struct NameCase {
    const char* name;
    std::string bytes;
};
const NameCase kNames[] = {{"SpacesAndAccent", "a state with spaces and \xC3\xA9.zs3"},
                           {"UpperCase", "SLOT.ZST"},
                           {"NotUtf8", "bad\xFF\xFE.zst"}};

class RecordingMessages final : public Messages {
public:
    void Saved(QWidget*) override { ++saved; }
    void Problem(QWidget*, const QString& text) override { problems.push_back(text); }
    bool AskOverwrite(QWidget*, const QString& text) override {
        questions.push_back(text);
        return false;
    }
    int saved = 0;
    std::vector<QString> problems;
    std::vector<QString> questions;
};

// The codec, counting the loads.
class CountingStore final : public StateStore {
public:
    Result<FileIdentity> Load(const std::filesystem::path& path, EditorFields& fields, std::string_view slot) override {
        ++loads;
        return codec_.Load(path, fields, slot);
    }
    Result<FileIdentity> Identify(const std::filesystem::path& path, std::string_view slot) override {
        return codec_.Identify(path, slot);
    }
    Result<Saved> Save(const std::filesystem::path& path, const EditorFields& fields, const FileIdentity& loaded,
                       const BackupFolder* backups) override {
        return codec_.Save(path, fields, loaded, backups);
    }
    int loads = 0;

private:
    CodecStore codec_;
};

// The URL a file manager puts in a drag: file:// and the name's bytes,
// percent-encoded.
QUrl FileManagerUrl(const std::filesystem::path& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/"));
}

class OpenStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto messages = std::make_unique<RecordingMessages>();
        messages_ = messages.get();
        editor_.SetMessages(std::move(messages));
        auto store = std::make_unique<CountingStore>();
        store_ = store.get();
        editor_.SetStateStore(std::move(store));
    }

    // A state file whose Hero has the strength `strength`.
    std::filesystem::path WriteState(const std::string& name, int strength, std::size_t size = kStateSize) {
        Bytes bytes = PatternState(size, strength);
        if (size > kHero + kStrength) bytes[kHero + kStrength] = static_cast<std::uint8_t>(strength);
        return dir_.Write(name, bytes);
    }
    static int StrengthIn(const std::filesystem::path& path) { return ReadAll(path).at(kHero + kStrength); }

    QLineEdit* Strength() const { return editor_.control<QLineEdit>(kHeroStrength); }

    void ShowHeroPage() {
        editor_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor_));
        editor_.tbsOptions()->SetSelectedIndex(kHeroPage);
        ASSERT_TRUE(Strength()->isVisible());
    }

    // Lets the queued work of the event loop run.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // The user's File > Save.
    void Save() { editor_.mnuFileSave()->trigger(); }

    // `path`, written with a strength of 42, becomes the open state, and
    // File > Save writes a changed strength back into it.
    void ExpectOpenedAndSavedBack(const std::filesystem::path& path) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.OSdlg().FileName() == path; }));
        EXPECT_EQ(Strength()->text(), QStringLiteral("42"));
        EXPECT_TRUE(messages_->problems.empty());

        Strength()->setText(QStringLiteral("77"));
        Save();
        EXPECT_EQ(messages_->saved, 1);
        EXPECT_TRUE(messages_->problems.empty());
        EXPECT_EQ(StrengthIn(path), 77);
    }

    // Drags `data` over `control` and drops it there, through the window as
    // the window system delivers it, so that the window picks the control
    // under the pointer. Whether the drag was let in, and the drop taken.
    struct Outcome {
        bool entered, dropped;
    };
    Outcome DragAndDrop(QWidget* control, const QMimeData& data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
        const QPoint at = control->mapTo(&editor_, control->rect().center());
        QWindow* window = editor_.windowHandle();
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        return {enter.isAccepted(), drop.isAccepted() && drop.dropAction() != Qt::MoveAction};
    }

    TempDir dir_;
    frmEditor editor_;
    RecordingMessages* messages_ = nullptr;
    CountingStore* store_ = nullptr;
};

// ---- Each way in, each kind of name -----------------------------------

QMimeData* UrlsData(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

enum class Way { CommandLine, Drop, OpenDialog };
struct WayCase {
    const char* name;
    Way way;
};
const WayCase kWays[] = {{"CommandLine", Way::CommandLine}, {"Drop", Way::Drop}, {"OpenDialog", Way::OpenDialog}};

class OpenedEachWay : public OpenStateTest, public ::testing::WithParamInterface<std::tuple<WayCase, NameCase>> {};

TEST_P(OpenedEachWay, ShowsTheStateAndSavesBackIntoIt) {
    const auto& [way, name] = GetParam();
    const std::filesystem::path path = WriteState(name.bytes, 42);
    switch (way.way) {
        case Way::CommandLine:
            StartEditor(editor_, ReadCommandLine({"vantrel", path.native()}));
            // Shown first, and nothing read yet: the file opens from the event loop.
            EXPECT_TRUE(editor_.isVisible());
            EXPECT_EQ(store_->loads, 0);
            break;
        case Way::Drop: {
            ShowHeroPage();
            const std::unique_ptr<QMimeData> data(UrlsData({FileManagerUrl(path)}));
            // Over a text box: the window takes the file, the box does not take its name.
            const Outcome outcome = DragAndDrop(Strength(), *data);
            EXPECT_TRUE(outcome.entered);
            EXPECT_TRUE(outcome.dropped);
            break;
        }
        case Way::OpenDialog: {
            // Qt's own dialog, as the user picks the file in it: by the name
            // it shows. A dialog that refuses the name says so in a box of
            // its own, which is closed here so that the test fails, not hangs.
            QTimer refusals;
            QObject::connect(&refusals, &QTimer::timeout, [] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                        ADD_FAILURE() << "the dialog refused the file: " << box->text().toStdString();
                        box->reject();
                    }
            });
            refusals.start(10);
            test::WhenModalAppears([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
                dialog->setDirectory(ShownName(dir_.path()));
                dialog->selectFile(ShownName(path.filename()));
                static_cast<QDialog*>(dialog)->accept();
                if (dialog->isVisible()) dialog->reject();
            });
            ShowHeroPage();
            editor_.mnuFileOpen()->trigger();
            break;
        }
    }
    ExpectOpenedAndSavedBack(path);
}

INSTANTIATE_TEST_SUITE_P(Ways, OpenedEachWay, ::testing::Combine(::testing::ValuesIn(kWays), ::testing::ValuesIn(kNames)),
                         [](const ::testing::TestParamInfo<std::tuple<WayCase, NameCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Every emulator's names for its states are taken by a drop, as File >
// Open would take them; what the file holds decides how it is read, so
// each name carries the same state.
struct StateName {
    const char* name;
    std::string bytes;
};
const StateName kStateNames[] = {{"Zsnes", "game.zst"},          {"Snes9xSlot", "game.000"},
                                 {"Snes9xNamed", "game.frz"},    {"RetroArch", "game.state"},
                                 {"RetroArchSlot", "game.state3"}, {"RetroArchAuto", "game.state.auto"},
                                 {"Bsnes", "state-1.bsa"},       {"BsnesSlot", "game.bst"},
                                 {"BsnesArchive", "game.bsz"},   {"Mesen2", "game_1.mss"}};

class DroppedStateFile : public OpenStateTest, public ::testing::WithParamInterface<StateName> {};

TEST_P(DroppedStateFile, OpensAsFileOpenWouldAndBecomesTheSaveTarget) {
    ShowHeroPage();
    const std::filesystem::path path = WriteState(GetParam().bytes, 42);
    const std::unique_ptr<QMimeData> data(UrlsData({FileManagerUrl(path)}));
    const Outcome outcome = DragAndDrop(Strength(), *data);
    EXPECT_TRUE(outcome.entered);
    EXPECT_TRUE(outcome.dropped);
    ExpectOpenedAndSavedBack(path);
}

INSTANTIATE_TEST_SUITE_P(Names, DroppedStateFile, ::testing::ValuesIn(kStateNames),
                         [](const ::testing::TestParamInfo<StateName>& info) { return std::string(info.param.name); });

// ---- Start-up ----------------------------------------------------------

TEST_F(OpenStateTest, StartedWithAMissingFileSaysSoAndSaveDoesNothing) {
    const std::filesystem::path path = dir_.path() / "missing \xC3\xA9.zs1";
    StartEditor(editor_, ReadCommandLine({"vantrel", path.native()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages_->problems.empty(); }));
    EXPECT_EQ(messages_->problems.size(), 1u);
    EXPECT_TRUE(editor_.OSdlg().FileName().empty());
    EXPECT_TRUE(Strength()->text().isEmpty());

    Save();
    EXPECT_EQ(messages_->saved, 0);
    EXPECT_EQ(messages_->problems.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OpenStateTest, StartedWithoutAFileOpensNothing) {
    StartEditor(editor_, ReadCommandLine({"vantrel"}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor_));
    Settle();
    EXPECT_EQ(store_->loads, 0);
    EXPECT_TRUE(messages_->problems.empty());
    EXPECT_TRUE(editor_.OSdlg().FileName().empty());
    EXPECT_EQ(editor_.tbsOptions()->SelectedIndex(), 1);
    for (QLineEdit* box : editor_.findChildren<QLineEdit*>())
        EXPECT_TRUE(box->text().isEmpty() || box->parentWidget()->inherits("QComboBox")) << box->objectName().toStdString();
}

// ---- Drops -----------------------------------------------------------------

TEST_F(OpenStateTest, DroppedFileThatCannotBeReadShowsItsMessageAndKeepsTheTarget) {
    ShowHeroPage();
    const std::filesystem::path first = WriteState("first.zs1", 42);
    editor_.OpenState(first);
    ASSERT_EQ(editor_.OSdlg().FileName(), first);

    const std::filesystem::path shortFile = WriteState("short.zs2", 9, 100);
    const std::unique_ptr<QMimeData> data(UrlsData({FileManagerUrl(shortFile)}));
    EXPECT_TRUE(DragAndDrop(Strength(), *data).dropped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages_->problems.empty(); }));
    EXPECT_EQ(editor_.OSdlg().FileName(), first);
    EXPECT_EQ(Strength()->text(), QStringLiteral("42"));
}

// Text naming a state is text, not a file: a box under the pointer takes
// as much of it as fits, anywhere else it is refused, and nothing opens.
TEST_F(OpenStateTest, DroppedTextGoesIntoTheBoxUnderThePointerAndOpensNothing) {
    ShowHeroPage();
    QMimeData data;
    data.setText(ShownName(dir_.Write("named.zs2", PatternState(kStateSize))));

    Strength()->clear();
    EXPECT_TRUE(DragAndDrop(Strength(), data).entered);
    EXPECT_EQ(Strength()->text(), data.text().left(2));  // a strength box takes two characters
    auto* label = editor_.control<QWidget>(QStringLiteral("lblEditor(2)"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(DragAndDrop(label, data).entered);

    Settle();
    EXPECT_EQ(store_->loads, 0);
    EXPECT_TRUE(messages_->problems.empty());
    EXPECT_TRUE(editor_.OSdlg().FileName().empty());
}

// What is dropped, made in the test's folder.
struct Refused {
    const char* name;
    std::function<QMimeData*(const TempDir&)> make;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
};

void PrintTo(const Refused& refused, std::ostream* os) { *os << refused.name; }

class RefusedDrop : public OpenStateTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedDrop, IsNotLetInAndChangesNothing) {
    ShowHeroPage();
    const std::filesystem::path opened = WriteState("opened.zs1", 42);
    editor_.OpenState(opened);
    ASSERT_EQ(editor_.OSdlg().FileName(), opened);
    Strength()->setText(QStringLiteral("50"));

    const std::unique_ptr<QMimeData> data(GetParam().make(dir_));
    const Outcome outcome = DragAndDrop(Strength(), *data, GetParam().actions);
    EXPECT_FALSE(outcome.entered);
    EXPECT_FALSE(outcome.dropped);
    Settle();
    EXPECT_EQ(store_->loads, 1);
    EXPECT_TRUE(messages_->problems.empty());
    EXPECT_EQ(editor_.OSdlg().FileName(), opened);
    EXPECT_EQ(Strength()->text(), QStringLiteral("50"));
}

INSTANTIATE_TEST_SUITE_P(
    Drops, RefusedDrop,
    ::testing::Values(
        Refused{"Folder",
                [](const TempDir& dir) {
                    std::filesystem::create_directory(dir.path() / "saves.zs3");
                    return UrlsData({FileManagerUrl(dir.path() / "saves.zs3")});
                }},
        Refused{"MissingFile", [](const TempDir& dir) { return UrlsData({FileManagerUrl(dir.path() / "gone.zs4")}); }},
        Refused{"RemoteFile", [](const TempDir&) { return UrlsData({QUrl(QStringLiteral("https://example.org/x.zs5"))}); }},
        Refused{"TwoStates",
                [](const TempDir& dir) {
                    return UrlsData({FileManagerUrl(dir.Write("one.zs6", PatternState(kStateSize))),
                                     FileManagerUrl(dir.Write("two.zs7", PatternState(kStateSize)))});
                }},
        Refused{"NotAStateName",
                [](const TempDir& dir) { return UrlsData({FileManagerUrl(dir.Write("notes.txt", PatternState(kStateSize)))}); }},
        Refused{"MoveOnly",
                [](const TempDir& dir) { return UrlsData({FileManagerUrl(dir.Write("moved.zs8", PatternState(kStateSize)))}); },
                Qt::MoveAction}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
