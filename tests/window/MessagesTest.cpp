// The real message boxes: text, title, icon and a single OK button.
#include <gtest/gtest.h>

#include <cerrno>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "Messages.h"
#include "ModalHelper.h"

namespace vantrel {
namespace {

// Checks the message boxes in two ways: by running them and by reading their words. The box tests
// leave a callback that gets hold of the modal box, reads it and closes it while the call that
// raised it is still in progress, so the callback has to be in place before that call. The wording
// tests need no window: they build Error values, pass them to the function for loading or for
// saving, and compare whole sentences. The system's part of most of those sentences comes from the
// C library at run time, so the expected text follows the machine it runs on.
struct Shown {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    bool modal = false;
};

struct BoxCase {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    // Takes the Messages interface, so the box is raised through the base class and not through
    // BoxMessages itself.
    std::function<void(Messages&, QWidget*)> show;
    QString title;
    QString text;
};

class BoxMessagesTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxMessagesTest, ShowsOneModalExclamationBoxWithOk) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Vantrel"));
    owner.show();

    Shown shown;
    bool seen = false;
    // Set up before show is called, because the checks right after that call count on the box
    // having been read and closed by then. The captures by reference are good for that long: shown
    // and seen outlive the call.
    test::WhenModalAppears([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed ASSERT returns from this lambda only, not from the test. It leaves seen false,
        // and the ASSERT_TRUE below then ends the test.
        ASSERT_NE(box, nullptr);
        seen = true;
        // Copied out before the click, since the box should not be read once it has been closed.
        // The values stand in the order of Shown's fields. The parent is kept only to compare its
        // address later.
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget(),
                 box->isModal()};
        box->button(QMessageBox::Ok)->click();
    });
    BoxMessages messages;
    GetParam().show(messages, &owner);

    // ASSERT and not EXPECT: with no box seen, shown still holds its defaults and the comparisons
    // below would say nothing.
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown.title, GetParam().title);
    EXPECT_EQ(shown.text, GetParam().text);
    // Warning is the icon that Qt draws as an exclamation mark.
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    // Compares the whole set of buttons, so a second button beside OK fails as well as a missing
    // OK.
    EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(shown.parent, &owner);
    EXPECT_TRUE(shown.modal);
}

// The last argument names each instance after its case instead of its index, giving for example
// Boxes/BoxMessagesTest.ShowsOneModalExclamationBoxWithOk/Saved.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxMessagesTest,
    ::testing::Values(
        BoxCase{"Saved", [](Messages& m, QWidget* o) { m.Saved(o); }, QStringLiteral("Saved"),
                QStringLiteral("Your State was cheated/saved")},
        BoxCase{"Problem", [](Messages& m, QWidget* o) { m.Problem(o, QStringLiteral("The file is too short.")); },
                QStringLiteral("Vantrel"), QStringLiteral("The file is too short.")}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The question: Overwrite says yes; Return and Escape, and the Cancel
// button, say no.
TEST(BoxMessagesQuestion, OnlyOverwriteSaysYes) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Vantrel"));
    owner.show();
    // One way to answer the question, and what AskOverwrite has to return for it.
    struct Answer {
        const char* name;
        std::function<void(QMessageBox*)> give;
        bool overwrite;
    };
    // Makes an answer that presses the button with this caption. The inner lambda copies the
    // caption: the parameter refers to a temporary string that is gone by the time the loop below
    // uses the table.
    auto click = [](const QString& caption) {
        return [caption](QMessageBox* box) {
            // Captions are compared without the ampersand that marks a shortcut key, so
            // "&Overwrite" matches "Overwrite". text() returns a copy, so the button keeps its own
            // caption.
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == caption) return b->click();
            // With no such button the failure is recorded and the box is rejected, so that
            // AskOverwrite can return and the remaining rows still run.
            ADD_FAILURE() << "no button " << caption.toStdString();
            box->reject();
        };
    };
    // Two rows press buttons and two send keys to the box itself. The Return row holds only while
    // Overwrite is not what the Return key triggers, so changing the default button shows up here.
    const Answer answers[] = {
        {"Overwrite", click(QStringLiteral("Overwrite")), true},
        {"Cancel", click(QStringLiteral("Cancel")), false},
        {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    };
    for (const Answer& answer : answers) {
        // The rows share the same checks, so the row's name is added to any failure in this round,
        // those inside the callback included.
        SCOPED_TRACE(answer.name);
        bool seen = false;
        test::WhenModalAppears([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Vantrel"));
            EXPECT_EQ(box->text(), QStringLiteral("The question."));
            EXPECT_EQ(box->parentWidget(), &owner);
            // Comes last because it closes the box; the title, text and parent have to be read
            // before it.
            answer.give(box);
        });
        BoxMessages messages;
        EXPECT_EQ(messages.AskOverwrite(&owner, QStringLiteral("The question.")), answer.overwrite);
        // Needed beside the return value: an AskOverwrite that returned false without showing a
        // box would satisfy three of the four rows.
        EXPECT_TRUE(seen);
    }
}

// ---- The words ------------------------------------------------------------

Error Made(ErrorKind kind, std::error_code system = {}) { return Error(kind, "/saves/slot.zst", system); }

// One error and the complete message expected for it. PrintTo makes GoogleTest show a case by its
// name instead of dumping the bytes of the struct.
struct WordingCase {
    const char* name;
    // Chooses the function under test: true for SaveProblemText, false for LoadProblemText. The
    // same kind of error reads differently in each, as a save also has to say what became of the
    // file.
    bool saving;
    Error error;
    QString text;
    friend void PrintTo(const WordingCase& c, std::ostream* out) { *out << c.name; }
};

// The system's own words for `code`, as this machine's C library has them.
QString Says(std::error_code code) { return QString::fromStdString(code.message()); }

// Builds the errors first and the table after them. Each error starts from Made, which sets the
// kind, the path and the system code, and then gets only the details its sentence depends on; the
// rest keep their defaults, which are part of what is tested.
std::vector<WordingCase> WordingCases() {
    const auto enoent = std::make_error_code(std::errc::no_such_file_or_directory);
    // Used in three situations with different advice: the file cannot be opened, no new file can
    // be made in its folder, and the folder does not let the old file be replaced.
    const auto eacces = std::make_error_code(std::errc::permission_denied);
    // The code for which a failed write gets the general advice to check the disk. The two codes
    // below have advice of their own: raise the file-size limit, or make room on the disk.
    const auto eio = std::make_error_code(std::errc::io_error);
    const auto efbig = std::make_error_code(std::errc::file_too_large);
    const auto enospc = std::make_error_code(std::errc::no_space_on_device);
    // Folder and pipe share one kind of error; found alone decides which noun the sentence uses.
    Error folder = Made(ErrorKind::NotRegularFile);
    folder.found = FileKind::Folder;
    Error pipe = Made(ErrorKind::NotRegularFile);
    pipe.found = FileKind::Pipe;
    // TooShort has two wordings, chosen by noHeader. When it is set, the file is called "not a
    // save state this program knows". Here 100 bytes is far from 61922, so the required size is
    // expected in short form, as 61 KB.
    Error tooShort = Made(ErrorKind::TooShort);
    tooShort.actualSize = 100;
    tooShort.requiredSize = 61922;
    tooShort.noHeader = true;
    // For a change of length, requiredSize is the length before and actualSize the length found:
    // "changed from 61922 to 4096 bytes". ChangedWhileSaving has two more wordings, one with
    // replaced set and one with no details at all.
    Error resized = Made(ErrorKind::ChangedWhileSaving);
    resized.requiredSize = 61922;
    resized.actualSize = 4096;
    Error hardLinked = Made(ErrorKind::HardLinked);
    hardLinked.links = 2;
    // inFolder moves the blame from the file to its folder, and the advice with it.
    Error folderLocked = Made(ErrorKind::NoPermission, eacces);
    folderLocked.inFolder = true;
    // Three refused inputs, one line of the message each. TextFieldRef{5, 1} with 0 to 255 becomes
    // "Girl: Strength" and "a whole number from 0 to 255"; TextFieldRef{1, 0} becomes "Hero:
    // Current HP". Slots count from 0 in SlotRef but from 1 in the message, so SlotRef{1, 3} reads
    // "Armor, slot 4". A list entry is told to choose from the list, without its range of 0 to 19.
    Error fields = Made(ErrorKind::BadFields);
    fields.fields = {{TextFieldRef{5, 1}, "300", {ValueForm::WholeNumber, 0, 255}},
                     {TextFieldRef{1, 0}, "x", {ValueForm::Number, 0, 65535}},
                     {SlotRef{1, 3}, "20", {ValueForm::ListEntry, 0, 19}}};
    // For BadFormat, format supplies the emulator's name and problem selects the sentence; what
    // block and the sizes mean depends on that problem. Here block is the part that was not found.
    Error missingRam = Made(ErrorKind::BadFormat);
    missingRam.format = ContainerId::Snes9x;
    missingRam.problem = FormatProblem::MissingBlock;
    missingRam.block = "RAM";
    // One byte too many, 375849 against 375848. Here block holds the kind of state, "Balanced",
    // and not a missing part.
    Error wrongSize = Made(ErrorKind::BadFormat);
    wrongSize.format = ContainerId::Bsnes;
    wrongSize.problem = FormatProblem::WrongSize;
    wrongSize.block = "Balanced";
    wrongSize.actualSize = 375849;
    wrongSize.requiredSize = 375848;
    Error replaced = Made(ErrorKind::ChangedWhileSaving);
    replaced.replaced = true;
    // The holder decides the verb: a Reader "is using" the file, an Unknown holder "holds" it, and
    // a Locked error with the holder left at its default says the other program "is writing" it.
    Error reader = Made(ErrorKind::Locked);
    reader.holder = LockHolder::Reader;
    Error leased = Made(ErrorKind::Locked, std::make_error_code(std::errc::resource_unavailable_try_again));
    leased.holder = LockHolder::Unknown;
    // looksLike supplies the noun together with its article: "a PNG image" here, "an SQLite
    // database" below.
    Error png = Made(ErrorKind::NotAState);
    png.looksLike = Foreign::Png;
    Error sqlite = Made(ErrorKind::NotAState);
    sqlite.looksLike = Foreign::Sqlite;
    // block carries the name of the slot that was asked for, and slotNames those the file has now,
    // which the message lists in this order.
    Error slotGone = Made(ErrorKind::NoSuchSlot);
    slotGone.block = "Quick/Slot 2.bst";
    slotGone.slotNames = {"Quick/Slot 1.bst", "Quick/Slot 3.bst"};
    // The same error with slotNames left empty. The message then says that the file holds no
    // slots, and does not advise choosing one.
    Error noSlots = Made(ErrorKind::NoSuchSlot);
    noSlots.block = "Quick/Slot 2.bst";
    // requiredSize is the length the file states, 9100, and actualSize the length it has, 9000.
    Error statedLength = Made(ErrorKind::BadFormat);
    statedLength.format = ContainerId::Bsnes115;
    statedLength.problem = FormatProblem::TotalSizeWrong;
    statedLength.actualSize = 9000;
    statedLength.requiredSize = 9100;
    // std::errc has no name for an exceeded disk quota, so this code is built from the errno
    // value. The generic category is the one make_error_code gives the others.
    const std::error_code edquot{EDQUOT, std::generic_category()};
    const auto enotsup = std::make_error_code(std::errc::operation_not_supported);
    const auto enotdir = std::make_error_code(std::errc::not_a_directory);
    // Close to the limit both sizes are given in bytes: 61500 set against "61 KB" would not show
    // that the file is too short, while 61500 against 61922 does.
    Error almost = Made(ErrorKind::TooShort);
    almost.actualSize = 61500;
    almost.requiredSize = 61922;
    almost.noHeader = true;
    // noHeader stays unset, so this takes the other wording, "too short to be a save state", with
    // both sizes in full.
    Error cutShort = Made(ErrorKind::TooShort);  // the data inside a compressed state
    cutShort.actualSize = 70000;
    cutShort.requiredSize = 127895;
    // This error and the next differ only in the attribute's name. The name alone changes the
    // description and the command suggested: setfacl -b for the access control list, setfattr -x
    // with the name for any ordinary attribute such as user.origin.
    Error acl = Made(ErrorKind::WriteFailed, enotsup);
    acl.attribute = "system.posix_acl_access";
    Error tag = Made(ErrorKind::WriteFailed, enotsup);
    tag.attribute = "user.origin";
    // The quoted form of the path put in noRoom.backups below, which the other two backup errors
    // copy. Change them together.
    const QString copies = QStringLiteral("\"/home/me/.local/state/vantrel/backups\"");
    Error noRoom = Made(ErrorKind::BackupFailed, enospc);
    noRoom.backups = "/home/me/.local/state/vantrel/backups";
    // Differs from noRoom in the system code only: a full disk leads to "Make room on the disk",
    // this one to a check of the folder.
    Error blocked = Made(ErrorKind::BackupFailed, enotdir);
    blocked.backups = noRoom.backups;
    // Has no system code, so its message quotes no reason and ends after "Nothing was saved".
    Error none = Made(ErrorKind::NoBackup);
    none.backups = noRoom.backups;
    // The quoted form of the path that Made gives every error; the two have to stay the same.
    const QString file = QStringLiteral("\"/saves/slot.zst\"");
    // Each row gives name, saving, error and text. Close neighbours pin differences that matter:
    // with the same I/O error, WriteFailed promises that "the file is as it was", while
    // FailedPartWay must not and says that it may hold part of the new values. LoadNameNotUtf8 has
    // the byte FF in its path, which is not valid UTF-8 and is expected as the replacement
    // character U+FFFD.
    return {
        {"LoadNotAState", false, png,
         file + " looks like a PNG image, not a save state of an emulator this program knows. It cannot be opened "
                "as a save state. Choose a save-state file and open it again."},
        {"SaveNotAState", true, sqlite,
         file + " looks like an SQLite database, not a save state of an emulator this program knows. Nothing was "
                "saved."},
        {"SaveSlotGone", true, slotGone,
         file + " has no slot \"Quick/Slot 2.bst\"; it holds \"Quick/Slot 1.bst\", \"Quick/Slot 3.bst\". Nothing "
                "was saved. Open it again and choose one of its slots."},
        {"SaveSlotsGone", true, noSlots,
         file + " holds no slots, so it has no slot \"Quick/Slot 2.bst\". Nothing was saved. Open it again to see "
                "what it holds now."},
        {"LoadStatedLength", false, statedLength,
         file + " has the header of a bsnes 115 file, but it says it holds 9100 bytes and really holds 9000. "
                "Choose a save-state file and open it again."},
        {"LoadBadFormat", false, missingRam,
         file + " has the header of a Snes9x file, but it has no block RAM. Choose a save-state file and open it again."},
        {"SaveBadFormat", true, wrongSize,
         file + " has the header of a bsnes file, but it has 375849 bytes, and a Balanced state has 375848 plus the "
                "cartridge's battery RAM. Nothing was saved."},
        {"SaveReplacedWhileSaving", true, replaced,
         "Another program replaced " + file + " with a new file while it was being saved, so the values are not in "
                                              "it. Open the file again and save once more."},
        {"SaveLockedByReader", true, reader,
         "Another program is using " + file + ". Nothing was saved. Wait until it has finished, then save again."},
        {"LoadLeased", false, leased,
         "Another program holds " + file + ". Wait until it has finished, then open it again."},
        {"SaveOverQuota", true, Made(ErrorKind::WriteFailed, edquot),
         "Writing to " + file + " failed: " + Says(edquot) +
             ". Nothing was saved: the file is as it was. Your disk quota is used up: make room within it, or ask "
             "for a larger one, and save again."},
        {"LoadMissing", false, Made(ErrorKind::NotFound, enoent),
         "Could not open " + file + ": " + Says(enoent) + ". Choose a save-state file and open it again."},
        {"LoadNameNotUtf8", false, Error(ErrorKind::NotFound, "/saves/bad\xFF.zst", enoent),
         QStringLiteral(u"Could not open \"/saves/bad\uFFFD.zst\": ") + Says(enoent) +
             ". Choose a save-state file and open it again."},
        {"LoadNoPermission", false, Made(ErrorKind::NoPermission, eacces),
         "Could not open " + file + ": " + Says(eacces) + ". Choose a save-state file and open it again."},
        {"LoadFolder", false, folder, file + " is a folder, not a save-state file. Choose a save-state file and open it again."},
        {"LoadPipe", false, pipe, file + " is a pipe, not a save-state file. Choose a save-state file and open it again."},
        {"LoadNoKnownHeader", false, tooShort,
         file + " is not a save state this program knows: it holds 100 bytes, and the smallest state this program "
                "reads, a ZSNES state, holds 61 KB. Choose a save-state file and open it again."},
        {"SaveNoKnownHeaderNearlyLongEnough", true, almost,
         file + " is not a save state this program knows: it holds 61500 bytes, and the smallest state this program "
                "reads, a ZSNES state, holds 61922 bytes. Nothing was saved."},
        {"LoadKnownStateCutShort", false, cutShort,
         file + " is too short to be a save state: it has 70000 bytes, and a save state has at least 127895. "
                "Choose a save-state file and open it again."},
        {"SaveAccessList", true, acl,
         "Writing to " + file + " failed: a compressed state is saved as a new file, which could not be given its "
                                "access control list (system.posix_acl_access): " + Says(enotsup) +
             ". Nothing was saved: the file is as it was. Copy the file into another folder and open and save the "
             "copy there, or take the attribute off the file (setfacl -b FILE) and save again."},
        {"SaveExtendedAttribute", true, tag,
         "Writing to " + file + " failed: a compressed state is saved as a new file, which could not be given its "
                                "extended attribute user.origin: " + Says(enotsup) +
             ". Nothing was saved: the file is as it was. Copy the file into another folder and open and save the "
             "copy there, or take the attribute off the file (setfattr -x user.origin FILE) and save again."},
        {"SaveStickyFolder", true, Made(ErrorKind::WriteFailed, eacces),
         "Writing to " + file + " failed: the folder does not let this user replace the file (" + Says(eacces) +
             "). Nothing was saved: the file is as it was. A compressed state is saved as a new file that takes the "
             "old one's place, and a folder with the sticky bit lets only the file's owner do that: copy the file "
             "into a folder of your own, and open and save the copy there."},
        {"SaveBackupNoRoom", true, noRoom,
         "Could not keep a copy of " + file + " in " + copies + " before saving: " + Says(enospc) +
             ". Nothing was saved. Make room on the disk and save again."},
        {"SaveBackupBlocked", true, blocked,
         "Could not keep a copy of " + file + " in " + copies + " before saving: " + Says(enotdir) +
             ". Nothing was saved. Check that the folder can be made and written by you, then save again."},
        {"SaveNoBackup", true, none, "No copy of " + file + " is kept in " + copies + ". Nothing was saved."},
        {"LoadReadFailed", false, Made(ErrorKind::ReadFailed, eio),
         "Could not read " + file + ": " + Says(eio) + ". Choose a save-state file and open it again."},
        {"SaveMissing", true, Made(ErrorKind::NotFound, enoent),
         "Could not open " + file + " for writing: " + Says(enoent) + ". Nothing was saved. "
                                    "Check that the file still exists and is not read-only."},
        {"SaveFolderNotWritable", true, folderLocked,
         "Could not make a new file in the folder of " + file + ": Permission denied. Nothing was saved. A compressed "
                                                               "state is saved as a new file that takes the old one's "
                                                               "place: check that the folder is writable for you."},
        {"SaveHardLinked", true, hardLinked,
         file + " has 2 names (hard links), and a compressed state is saved as a new file, which would replace it "
                "under this name only and leave the old state under the others. Nothing was saved. Copy the file in "
                "your file manager, open and save the copy here, then copy it back over the file, which writes into "
                "every name; or remove its other names and save again."},
        {"SavePipe", true, pipe,
         file + " is a pipe, not a save-state file. Nothing was saved. Open a save-state file, then save again."},
        {"SaveWriteFailed", true, Made(ErrorKind::WriteFailed, eio),
         "Writing to " + file + " failed: " + Says(eio) + ". Nothing was saved: the file is as it was. "
                                "Check the disk and save again."},
        {"SaveOverFileSizeLimit", true, Made(ErrorKind::WriteFailed, efbig),
         "Writing to " + file + " failed: " + Says(efbig) + ". Nothing was saved: the file is as it was. "
                                "A file-size limit (ulimit -f) stops this program writing that far into the file: "
                                "raise the limit and save again."},
        {"SaveDiskFull", true, Made(ErrorKind::WriteFailed, enospc),
         "Writing to " + file + " failed: " + Says(enospc) + ". Nothing was saved: the file is as it was. "
                                "Make room on the disk and save again."},
        {"SaveFailedPartWay", true, Made(ErrorKind::FailedPartWay, eio),
         "Writing to " + file + " failed: " + Says(eio) + ". The save did not finish, so the file may hold only "
                                "part of the new values. Check the disk and save again."},
        {"SaveResized", true, resized,
         "The length of " + file + " changed from 61922 to 4096 bytes while it was being saved: another program is "
                                   "writing it. The file may hold only part of the new values. Close the other "
                                   "program, then open the file again."},
        {"SaveChangedWhileSaving", true, Made(ErrorKind::ChangedWhileSaving),
         "Another program changed " + file + " while it was being saved. The file may hold only part of the new "
                                             "values. Close the other program, then open the file again."},
        {"SaveLocked", true, Made(ErrorKind::Locked),
         "Another program is writing " + file + ". Nothing was saved. Wait until it has finished, then save again."},
        {"SaveChanged", true, Made(ErrorKind::ChangedSinceOpened),
         file + " has changed on disk since it was opened. Nothing was saved. Open it again to see what it holds now."},
        {"SaveBadFields", true, fields,
         "The state was not saved, because these fields cannot be written:\n\n"
         "Girl: Strength (\"300\"): enter a whole number from 0 to 255\n"
         "Hero: Current HP (\"x\"): enter a number from 0 to 65535\n"
         "Armor, slot 4: choose an item from the list\n\n"
         "Correct them and save again. The file has not been changed."},
    };
}

// The question before overwriting: a file changed in place, and a path that
// names another file now, given in full with what Overwrite would do.
TEST(ChangedOnDisk, APathThatNamesAnotherFileIsSaidSo) {
    // With both flags left at their defaults the text names the file without its folder. Only the
    // beginning is compared, so the rest may be reworded without touching this check.
    const QString changed = ChangedOnDiskText("/saves/slot.zst");
    EXPECT_TRUE(changed.startsWith(QStringLiteral("\"slot.zst\" has changed on disk since it was opened")));
    // The second argument says that the path now leads to another file. The full path is then
    // expected, as the short name would not tell the user which file Overwrite would write into.
    const QString replaced = ChangedOnDiskText("/saves/slot.zst", true);
    EXPECT_TRUE(replaced.startsWith(QStringLiteral("\"/saves/slot.zst\" now names another file")));
    EXPECT_TRUE(replaced.contains(QStringLiteral("Overwrite saves the values shown here into the file that "
                                                 "\"/saves/slot.zst\" names now")));
    EXPECT_FALSE(replaced.contains(QStringLiteral("emulator")));
    // After this program's own save stopped part of the way, the change may be its own.
    const QString partWay = ChangedOnDiskText("/saves/slot.zst", false, true);
    // The third argument stands for an earlier save that stopped part of the way. The opening is
    // the same as in the plain case, followed by that explanation.
    EXPECT_TRUE(partWay.startsWith(QStringLiteral("\"slot.zst\" has changed on disk since it was opened: the save "
                                                  "that did not finish may have written part of the new values")));
    // Neither an emulator nor another program may be named as the cause here, since the change may
    // come from the unfinished save.
    EXPECT_FALSE(partWay.contains(QStringLiteral("emulator")));
    EXPECT_FALSE(partWay.contains(QStringLiteral("other program")));
}

class WordingTest : public ::testing::TestWithParam<WordingCase> {};

TEST_P(WordingTest, SaysWhatFailedWhereAndWhatToDo) {
    const WordingCase& c = GetParam();
    // Compared as std::string so that a mismatch prints both messages as readable text.
    EXPECT_EQ((c.saving ? SaveProblemText(c.error) : LoadProblemText(c.error)).toStdString(), c.text.toStdString());
}

// A new row in WordingCases becomes a test by itself, named after the row, for example
// Problems/WordingTest.SaysWhatFailedWhereAndWhatToDo/SaveLocked. Row names therefore have to be
// unique and fit for a test name.
INSTANTIATE_TEST_SUITE_P(Problems, WordingTest, ::testing::ValuesIn(WordingCases()),
                         [](const ::testing::TestParamInfo<WordingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
