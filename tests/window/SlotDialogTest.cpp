// Opening an archive of several bsnes slots: the window asks which one in
// frmSlot, shows that slot's values and saves into it, and Cancel leaves
// the editor as it was. An archive of one slot opens without the question,
// and a file of another kind is refused with its message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FieldLookup.h"
#include "Messages.h"
#include "ModalHelper.h"
#include "PathText.h"
#include "SlotArchive.h"
#include "StateCodec.h"
#include "frmEditor.h"
#include "frmSlot.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

class RecordingMessages final : public Messages {
public:
    void Saved(QWidget*) override { ++saved; }
    void Problem(QWidget*, const QString& text) override { problems.push_back(text); }
    bool AskOverwrite(QWidget*, const QString&) override {
        ++asked;
        return true;
    }
    int saved = 0, asked = 0;
    std::vector<QString> problems;
};

constexpr std::size_t kLevel = lookup::TextField(&EditorFields::txtLevel);

class SlotDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto messages = std::make_unique<RecordingMessages>();
        messages_ = messages.get();
        editor_.SetMessages(std::move(messages));
        // The second slot apart from the first by the Hero's level.
        archive_ = WriteTwoSlotArchive(dir_.path() / "game.bsz");
        EditorFields fields;
        fields.txtLevel[0] = "50";
        FieldSelection level;
        level.fields = {TextFieldRef{kLevel, 0}};
        ASSERT_TRUE(SaveState(archive_, fields, level, nullptr, kSecondSlot).ok());
        original_ = ReadAll(archive_);
    }

    QLineEdit* Box(const char* name) const { return editor_.control<QLineEdit>(QString::fromUtf8(name)); }

    // Opens `path` and answers the slot question, if one comes, with
    // `answer`; whether it came, and the slots it listed, selected first.
    struct Asked {
        bool asked = false;
        QStringList names;
        QString selected;
    };
    Asked OpenAnswering(const std::filesystem::path& path, std::function<void(frmSlot&, QListWidget&)> answer) {
        Asked asked;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<frmSlot*>(QApplication::activeModalWidget());
            if (!dialog || asked.asked) return;
            asked.asked = true;
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstSlot"));
            if (list) {
                for (int i = 0; i < list->count(); ++i) asked.names << list->item(i)->text();
                if (list->currentItem()) asked.selected = list->currentItem()->text();
                answer(*dialog, *list);
            } else {
                ADD_FAILURE() << "no lstSlot";
            }
            if (dialog->isVisible()) dialog->reject();  // fail, never hang
        });
        watch.start(10);
        editor_.OpenState(path);
        return asked;
    }

    static void Click(QWidget& dialog, const char* name) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TempDir dir_;
    frmEditor editor_;
    RecordingMessages* messages_ = nullptr;
    std::filesystem::path archive_;
    Bytes original_;
};

const QStringList kBothSlots{QString::fromStdString(kFirstSlot), QString::fromStdString(kSecondSlot)};

TEST_F(SlotDialogTest, TheSlotPickedIsShownAndSavedInto) {
    const Bytes first = ZipEntry(archive_, kFirstSlot);
    const Asked asked = OpenAnswering(archive_, [](frmSlot& dialog, QListWidget& list) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(1)).center());
        Click(dialog, "cmdOK");
    });
    EXPECT_TRUE(asked.asked);
    EXPECT_EQ(asked.names, kBothSlots);
    EXPECT_EQ(asked.selected, kBothSlots.front());
    EXPECT_TRUE(messages_->problems.empty());
    EXPECT_EQ(editor_.OSdlg().FileName(), archive_);
    EXPECT_EQ(Box("txtLevel(0)")->text(), QStringLiteral("50"));

    Box("txtStr(0)")->setText(QStringLiteral("77"));
    editor_.mnuFileSave()->trigger();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_TRUE(messages_->problems.empty()) << messages_->problems.front().toStdString();
    EXPECT_TRUE(SameBytes(first, ZipEntry(archive_, kFirstSlot)));
    EditorFields second;
    ASSERT_TRUE(LoadState(archive_, second, kSecondSlot).ok());
    EXPECT_EQ(second.txtStr[0], "77");
    EXPECT_EQ(second.txtLevel[0], "50");

    // The emulator writes the other slot meanwhile: Overwrite saves into
    // the same slot of the archive as it is now.
    EditorFields other;
    other.txtLevel[0] = "30";
    FieldSelection level;
    level.fields = {TextFieldRef{kLevel, 0}};
    ASSERT_TRUE(SaveState(archive_, other, level, nullptr, kFirstSlot).ok());
    const Bytes firstNow = ZipEntry(archive_, kFirstSlot);
    Box("txtStr(0)")->setText(QStringLiteral("88"));
    editor_.mnuFileSave()->trigger();
    EXPECT_EQ(messages_->asked, 1);
    EXPECT_EQ(messages_->saved, 2);
    EXPECT_TRUE(messages_->problems.empty()) << messages_->problems.front().toStdString();
    EXPECT_TRUE(SameBytes(firstNow, ZipEntry(archive_, kFirstSlot)));
    ASSERT_TRUE(LoadState(archive_, second, kSecondSlot).ok());
    EXPECT_EQ(second.txtStr[0], "88");
}

// Cancel, by its button or by Escape: the file open before stays the one
// shown and saved into, with the edits not yet saved.
TEST_F(SlotDialogTest, CancelLeavesTheEditorAsItWas) {
    Bytes plain = PatternState(kStateSize);
    plain[kHero + kStrength] = 42;
    const std::filesystem::path before = dir_.Write("before.zs1", plain);
    editor_.OpenState(before);
    ASSERT_EQ(editor_.OSdlg().FileName(), before);
    Box("txtStr(0)")->setText(QStringLiteral("50"));
    const EditorFields shown = editor_.Fields();

    const std::pair<const char*, std::function<void(frmSlot&, QListWidget&)>> cancels[] = {
        {"cmdCancel", [](frmSlot& dialog, QListWidget&) { Click(dialog, "cmdCancel"); }},
        {"Escape", [](frmSlot& dialog, QListWidget&) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
    };
    for (const auto& [name, cancel] : cancels) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OpenAnswering(archive_, cancel).asked);
        EXPECT_EQ(editor_.OSdlg().FileName(), before);
        EXPECT_EQ(editor_.Fields(), shown);
        EXPECT_TRUE(messages_->problems.empty());
    }
    editor_.mnuFileSave()->trigger();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(ReadAll(before).at(kHero + kStrength), 50);
    EXPECT_TRUE(SameBytes(original_, ReadAll(archive_)));
}

// The question is only for an archive of several slots: one of a single
// slot opens at once, and a file that plainly is of another kind is
// refused with a message, the editor kept as it was.
TEST_F(SlotDialogTest, OnlyAnArchiveOfSeveralSlotsAsks) {
    const auto unasked = [](frmSlot&, QListWidget&) { ADD_FAILURE() << "asked for a slot"; };
    const std::filesystem::path single = dir_.Write(
        "single.bsz", ReadAll(std::filesystem::path(VANTREL_FIXTURES) / kOneSlotArchive));
    EXPECT_FALSE(OpenAnswering(single, unasked).asked);
    EXPECT_EQ(editor_.OSdlg().FileName(), single);
    EXPECT_EQ(Box("txtLevel(0)")->text(), QStringLiteral("15"));

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(kStateSize, 0);
    const std::filesystem::path picture = dir_.Write("picture.zst", png);
    EXPECT_FALSE(OpenAnswering(picture, unasked).asked);
    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_EQ(messages_->problems.front(),
              "\"" + ShownName(picture) +
                  "\" looks like a PNG image, not a save state of an emulator this program knows. It cannot be "
                  "opened as a save state. Choose a save-state file and open it again.");
    EXPECT_EQ(editor_.OSdlg().FileName(), single);
    EXPECT_EQ(Box("txtLevel(0)")->text(), QStringLiteral("15"));
}

}  // namespace
}  // namespace vantrel
