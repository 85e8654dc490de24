// The main window's commands and events, driven with real key and mouse
// events: page switching, Ctrl+Tab, "Have All Items", File > Open and Save
// through the dialog and message seams, Exit, and the Help menu.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <deque>
#include <functional>

#include "Backups.h"
#include "CallsInPlace.h"
#include "CommonDialog.h"
#include "Controls.h"
#include "FileAccess.h"
#include "Messages.h"
#include "ModalHelper.h"
#include "StateFixture.h"
#include "StateStore.h"
#include "TabStrip.h"
#include "frmAbout.h"
#include "frmEditor.h"

namespace vantrel {
namespace {

// ---- The state file ----------------------------------------------------

using namespace vantrel::testing;
using SlotBytes = std::array<unsigned char, 11>;

// Equipment bytes of the fixture and what a save turns them into: list
// entries stay, "Nothing" and everything shown as "Equipped" become 0xFF.
constexpr SlotBytes kHelmetBytes{0, 7, 20, 21, 0xFF, 3, 1, 2, 19, 0, 5};
// Of the helmet bytes above, 1 to 20 come through a save. The 0 and the 21, one step outside
// either end, turn into 0xFF, and so the boundaries are tested along with the middle.
constexpr SlotBytes kHelmetsSaved{0xFF, 7, 20, 0xFF, 0xFF, 3, 1, 2, 19, 0xFF, 5};
constexpr SlotBytes kArmorBytes{21, 22, 40, 20, 41, 27, 23, 0xFF, 30, 25, 39};
// Here 22 and 40 are kept while 21 and 41 become 0xFF. The 20 in slot 3, a valid helmet byte, is
// not kept in an armor slot.
constexpr SlotBytes kArmorSaved{0xFF, 22, 40, 0xFF, 0xFF, 27, 23, 0xFF, 30, 25, 39};
constexpr SlotBytes kAccessoryBytes{42, 43, 62, 41, 63, 0xFF, 50, 44, 45, 60, 0};
// The same pattern for accessories: 43 and 62 are kept, while 42, 63, 41 and 0 become 0xFF.
constexpr SlotBytes kAccessoriesSaved{0xFF, 43, 62, 0xFF, 0xFF, 0xFF, 50, 44, 45, 60, 0xFF};

// Overwrites eleven bytes in place, starting at `offset`. The array must already reach offset +
// 11.
void PutRun(QByteArray& bytes, std::uint32_t offset, const SlotBytes& run) {
    // QByteArray holds plain char, so a value such as 0xFF needs the cast; ByteAt undoes it when
    // reading back.
    for (std::size_t k = 0; k < run.size(); ++k) bytes[offset + k] = static_cast<char>(run[k]);
}

// The fixture's pattern state of `size` bytes, with the equipment above
// when it is full-size; `seed` tells two files apart.
QByteArray MakeState(int seed = 0, std::size_t size = kStateSize) {
    // The same size and seed must give the same bytes, since tests compare files with a state kept
    // in memory.
    const Bytes pattern = PatternState(size, seed);
    QByteArray bytes(reinterpret_cast<const char*>(pattern.data()), static_cast<qsizetype>(pattern.size()));
    // A shorter state gets no equipment, because the runs could lie past its end. A state one byte
    // short of kStateSize is pure pattern.
    if (size >= kStateSize) {
        PutRun(bytes, kHelmets, kHelmetBytes);
        PutRun(bytes, kArmor, kArmorBytes);
        PutRun(bytes, kAccessories, kAccessoryBytes);
    }
    return bytes;
}

// Goes through unsigned char because plain char may be signed: 0xFF then reads as 255 and not -1.
// `offset` must lie within `bytes`.
int ByteAt(const QByteArray& bytes, qsizetype offset) { return static_cast<unsigned char>(bytes.at(offset)); }

// ---- Seams ---------------------------------------------------------------

// Answers the open dialog from a queue; an empty answer is a cancel.
class QueuedChooser final : public FileChooser {
public:
    std::optional<std::filesystem::path> ChooseFileToOpen(QWidget* owner, const OpenRequest& request) override {
        owners.push_back(owner);
        nameFilters.push_back(request.nameFilter);
        selectedFilters.push_back(request.selectedFilter);
        folders.push_back(request.folder);
        if (beforeAnswer) beforeAnswer();
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        if (!answer) return std::nullopt;
        return std::filesystem::path(QFile::encodeName(*answer).toStdString());
    }
    std::deque<std::optional<QString>> answers;
    std::function<void()> beforeAnswer;  // what happens to the disk while the dialog is up
    std::vector<QWidget*> owners;
    std::vector<QString> nameFilters;
    std::vector<QString> selectedFilters;
    std::vector<std::filesystem::path> folders;  // where the dialog was to start
};

// Records every message instead of showing it, and whether the pointer
// was still busy at that moment.
class RecordingMessages final : public Messages {
public:
    void Saved(QWidget* owner) override {
        ++saved;
        Note(owner);
    }
    void Problem(QWidget* owner, const QString& text) override {
        problems.push_back(text);
        Note(owner);
    }
    // Answers from a queue; Cancel when it is empty.
    bool AskOverwrite(QWidget* owner, const QString& text) override {
        // The question is recorded before the answer is chosen, so refused questions count in
        // `questions` as well.
        questions.push_back(text);
        Note(owner);
        // Cancel as the default means that a test must queue `true` explicitly before a changed
        // file can be overwritten.
        if (overwriteAnswers.empty()) return false;
        const bool answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }
    int saved = 0;
    std::vector<QString> problems;
    std::vector<QString> questions;
    std::deque<bool> overwriteAnswers;
    // One list for all three kinds of message, in the order they came up.
    std::vector<QWidget*> owners;
    // Stays true once set, so a single check at the end of a test covers every message recorded
    // until then.
    bool busyWhenShown = false;

private:
    void Note(QWidget* owner) {
        owners.push_back(owner);
        // overrideCursor() is null when no override is in force. Any override counts as busy here,
        // whatever its shape.
        busyWhenShown = busyWhenShown || QGuiApplication::overrideCursor() != nullptr;
    }
};

// Passes every call on to the codec, and notes for each whether the
// pointer was busy while it ran.
class WatchingStore final : public StateStore {
public:
    Result<FileIdentity> Load(const std::filesystem::path& path, EditorFields& fields, std::string_view slot) override {
        calls.push_back({"Load", PointerIsBusy()});
        return codec_.Load(path, fields, slot);
    }
    Result<FileIdentity> Identify(const std::filesystem::path& path, std::string_view slot) override {
        calls.push_back({"Identify", PointerIsBusy()});
        return codec_.Identify(path, slot);
    }
    Result<Saved> Save(const std::filesystem::path& path, const EditorFields& fields, const FileIdentity& loaded,
                       const BackupFolder* backups) override {
        calls.push_back({"Save", PointerIsBusy()});
        return codec_.Save(path, fields, loaded, backups);
    }
    struct Call {
        std::string what;
        bool busy;
        friend bool operator==(const Call&, const Call&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Call& c) { return out << c.what << (c.busy ? " busy" : " idle"); }
    };
    std::vector<Call> calls;

private:
    // Stricter than the check in RecordingMessages: the override must also have the shape of the
    // wait cursor.
    static bool PointerIsBusy() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    }
    // Does the real work, so these tests read and write actual files in the temporary directory.
    CodecStore codec_;
};

// ---- The window ------------------------------------------------------------

// A page's Left: 240 twips while in view, -20000 twips when put away.
constexpr int kInViewLeft = 240 / 15;
// Integer division drops the fraction: -20000 / 15 is -1333, and 240 / 15 is 16. Both are pixels
// at 15 twips each.
constexpr int kAwayLeft = -20000 / 15;

// Holds a shown, active editor window whose dialog, messages and store are replaced by the
// recording classes above. Googletest builds a new fixture for each test, so no opened file, queue
// or record carries over from one test to the next.
class EditorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        auto chooser = std::make_unique<QueuedChooser>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        // The same goes for the messages and the store below.
        chooser_ = chooser.get();
        editor_.OSdlg().SetChooser(std::move(chooser));
        auto messages = std::make_unique<RecordingMessages>();
        messages_ = messages.get();
        editor_.SetMessages(std::move(messages));
        auto store = std::make_unique<WatchingStore>();
        store_ = store.get();
        editor_.SetStateStore(std::move(store));
        // The window has to be active before a test starts: QApplication::focusWidget() is null
        // while no window of the program has the focus, and Press and FocusName depend on it.
        editor_.show();
        editor_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor_));
    }

    // Creates the file, or rewrites an existing one in place so that it stays the same file under
    // the same name. The QFile closes on return, so the bytes are written out by the time the
    // caller goes on.
    QString WriteState(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // A file that cannot be opened gives an empty array, the same as an empty file. Callers
    // compare with non-empty bytes where the difference matters.
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QWidget* Named(const QString& name) const {
        // Uses EXPECT and not ASSERT because ASSERT works only in functions returning void. After
        // a failure the null pointer still goes back to the caller.
        QWidget* widget = editor_.control<QWidget>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // The control with the keyboard focus, by its name; an editable list's
    // text part counts as the list.
    static QString FocusName() {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) return QStringLiteral("(none)");
        // The line edit inside an editable QComboBox is a child of the list, so its parent carries
        // the name that tests know, such as "cboHelmet(1)".
        if (qobject_cast<QLineEdit*>(focus) && qobject_cast<QComboBox*>(focus->parentWidget()))
            focus = focus->parentWidget();
        return focus->objectName();
    }

    // A key as the user presses it, to whatever has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focus is looked up anew for each key, so repeated Tab presses follow it from control
        // to control. With no focus the key goes to the window.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : static_cast<QWidget*>(&editor_), key, modifiers);
    }

    // Clicks tab `tab` (1-based) of the tab strip with the mouse.
    void ClickTab(int tab) {
        // The strip's QTabBar is an inner child, reached by type. An ASSERT here ends ClickTab but
        // not the calling test.
        auto* bar = editor_.tbsOptions()->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        // Tabs are numbered from 1 in these tests and from 0 in QTabBar: tab 4, the Hero page, is
        // tabRect(3).
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab - 1).center());
    }

    // Clicks the middle of the control. Its page should be in view, so tests call ClickTab first.
    void Click(const QString& name) { QTest::mouseClick(Named(name), Qt::LeftButton); }

    // Replaces a text box's text by typing, as a user would: click, select all, type.
    void TypeInto(const QString& name, const QString& text) {
        Click(name);
        // Without this check a click that did not move the focus would send the text to some other
        // control.
        ASSERT_EQ(FocusName(), name);
        // Selecting everything first makes the typed text replace the old value; otherwise "55"
        // would be added to what is there.
        Press(Qt::Key_A, Qt::ControlModifier);
        // Typing an empty string sends no keys and would leave the selected text standing, so
        // emptying the box takes a Delete.
        if (text.isEmpty())
            Press(Qt::Key_Delete);
        else
            QTest::keyClicks(QApplication::focusWidget(), text);
    }

    QString TextOf(const QString& name) const {
        // A control that is not a line edit gives an empty string, not a failure.
        auto* box = qobject_cast<QLineEdit*>(Named(name));
        return box ? box->text() : QString();
    }

    void Open(std::optional<QString> answer) {
        // The answer has to be queued before the key, because the dialog is asked while Ctrl+O is
        // being handled. When Press returns, the load has succeeded or failed and tests can check
        // the result at once.
        chooser_->answers.push_back(std::move(answer));
        Press(Qt::Key_O, Qt::ControlModifier);
    }
    // Also finished on return, including any question or message it brings up.
    void Save() { Press(Qt::Key_S, Qt::ControlModifier); }

    // Exactly the page of tab `tab` lies in view and is enabled.
    void ExpectOnlyPageInView(int tab) {
        // Pages count from 0 and tabs from 1. For tab 4, page 3 must be at x = 16 and enabled, and
        // the other pages at x = -1333 and disabled.
        for (int i = 0; i < frmEditor::kPages; ++i) {
            QWidget* page = editor_.picOptions(i);
            const bool inView = i == tab - 1;
            EXPECT_EQ(page->x(), inView ? kInViewLeft : kAwayLeft) << "page " << i << ", tab " << tab;
            EXPECT_EQ(page->isEnabled(), inView) << "page " << i << ", tab " << tab;
        }
    }

    // Declared before the window, hence destroyed after it: the files outlive the editor that
    // works on them.
    QTemporaryDir dir_;
    frmEditor editor_;
    // These three point into objects owned by the window. Replacing a seam leaves its pointer
    // stale, so a test that does so must reset it.
    QueuedChooser* chooser_ = nullptr;
    RecordingMessages* messages_ = nullptr;
    WatchingStore* store_ = nullptr;
};

// ---- Page switch and the focus order of each page --------------------

QStringList Names(const QString& array, int first, int last) {
    // Both ends are included: Names("chkMana", 0, 7) gives "chkMana(0)" to "chkMana(7)", eight
    // names.
    QStringList names;
    for (int i = first; i <= last; ++i) names << QStringLiteral("%1(%2)").arg(array).arg(i);
    return names;
}
// The other direction: one index over several control arrays. Names(hero, 0) begins "txtLevel(0)",
// "txtHPL(0)".
QStringList Names(const QStringList& arrays, int index) {
    QStringList names;
    for (const QString& array : arrays) names << QStringLiteral("%1(%2)").arg(array).arg(index);
    return names;
}

// The expected cycle starts with the tab strip itself and leaves out the return to it.
struct PageCase {
    int tab;
    QStringList cycle;  // where the Tab key goes from the tab strip, in order
};

// The focus order a user meets on each page. The longest, on tab 2, has 24 stops: the strip, the
// page and two runs of eleven lists. A control added to a page or moved in its tab order needs the
// same change here.
std::vector<PageCase> PageCases() {
    const QString strip = QStringLiteral("tbsOptions");
    const QStringList hero{"txtLevel", "txtHPL", "txtHPR", "txtStr", "txtAgi", "txtCon", "txtInt",
                           "txtWis",   "txtHit", "txtAtt", "txtEva", "txtDef", "txtMag"};
    // The Hero's order backwards; the Girl's page is walked from Magic Defense up to Level.
    const QStringList girl{"txtMag", "txtDef", "txtEva", "txtAtt", "txtHit", "txtWis", "txtInt",
                           "txtCon", "txtAgi", "txtStr", "txtHPR", "txtHPL", "txtLevel"};
    // The same names in the same order as the Hero's. The Sprite's MP boxes come before them and
    // have index 1, while the rest have index 2, since only the Girl and the Sprite have MP boxes
    // in these cycles.
    const QStringList sprite{"txtLevel", "txtHPL", "txtHPR", "txtStr", "txtAgi", "txtCon", "txtInt",
                             "txtWis",   "txtHit", "txtAtt", "txtEva", "txtDef", "txtMag"};
    return {
        {1, QStringList{strip, "picOptions(0)"} + Names("chkMana", 0, 7) + Names("chkWep", 0, 7)},
        {2, QStringList{strip, "picOptions(1)"} + Names("cboArmor", 0, 10) + Names("cboHelmet", 0, 10)},
        {3, QStringList{strip, "picOptions(2)"} + Names("cboAcc", 0, 10) + QStringList{"chkMoney", "chkItemRing"}},
        {4, QStringList{strip, "picOptions(3)"} + Names(hero, 0)},
        {5, QStringList{strip, "picOptions(4)"} + Names(girl, 1) + QStringList{"txtMPR(0)", "txtMPL(0)", "chkMagic(0)"}},
        {6, QStringList{strip, "picOptions(5)", "txtMPL(1)", "txtMPR(1)"} + Names(sprite, 2) +
                QStringList{"chkMagic(1)"}},
    };
}

TEST_F(EditorCommandsTest, ClickingATabShowsOnlyItsPageAndTabReachesOnlyThatPage) {
    // Positions before the first click. Switching may change only a page's x, so y and size are
    // compared with these values later.
    std::vector<QRect> opening;
    for (int i = 0; i < frmEditor::kPages; ++i) opening.push_back(editor_.picOptions(i)->geometry());

    // From the last tab first, so that every click is a change of tab.
    auto cases = PageCases();
    // Reversed, the clicks run from tab 6 down to tab 1.
    std::reverse(cases.begin(), cases.end());
    for (const PageCase& page : cases) {
        ClickTab(page.tab);
        ASSERT_EQ(editor_.tbsOptions()->SelectedIndex(), page.tab);
        ExpectOnlyPageInView(page.tab);
        for (int i = 0; i < frmEditor::kPages; ++i) {
            const QRect now = editor_.picOptions(i)->geometry();
            EXPECT_EQ(now.y(), opening[static_cast<std::size_t>(i)].y()) << "page " << i;
            EXPECT_EQ(now.size(), opening[static_cast<std::size_t>(i)].size()) << "page " << i;
        }

        // Puts the focus on the strip directly, so that each walk starts from the same place
        // whatever the click did to the focus.
        editor_.tbsOptions()->setFocus(Qt::TabFocusReason);
        QStringList cycle{FocusName()};
        // The limit ends a walk that never gets back to the strip. 60 is well above the longest
        // cycle of 24, and a runaway walk fails the comparison below with 61 entries.
        for (int step = 0; step < 60; ++step) {
            Press(Qt::Key_Tab);
            // Back at the start: the strip is not added a second time, which matches the lists in
            // PageCases.
            if (FocusName() == cycle.front()) break;
            cycle << FocusName();
        }
        EXPECT_EQ(cycle, page.cycle) << "tab " << page.tab;
    }
}

// ---- Ctrl+Tab ------------------------------------------------------------

struct CtrlTabCase {
    const char* name;
    int startTab;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // A control on the page of `startTab`, where Ctrl+Tab must not switch pages.
    const char* focus;  // the control with the focus; null for the tab strip
    int expectedTab;
    friend std::ostream& operator<<(std::ostream& out, const CtrlTabCase& c) { return out << c.name; }
};

class CtrlTabTest : public EditorCommandsTest, public ::testing::WithParamInterface<CtrlTabCase> {};

TEST_P(CtrlTabTest, StepsToTheNextTabOnlyFromTheTabStrip) {
    const CtrlTabCase& c = GetParam();
    // Set from code and not by a click, so the starting tab does not depend on mouse handling. The
    // ASSERT makes sure the key is really tried from that tab.
    editor_.tbsOptions()->SetSelectedIndex(c.startTab);
    ASSERT_EQ(editor_.tbsOptions()->SelectedIndex(), c.startTab);
    QWidget* focus = c.focus ? Named(QString::fromLatin1(c.focus)) : editor_.tbsOptions();
    focus->setFocus(Qt::OtherFocusReason);
    // Read back after setFocus, so the later comparison is with the control that truly had the
    // focus.
    const QString focusBefore = FocusName();
    const EditorFields fieldsBefore = editor_.Fields();

    Press(c.key, c.modifiers);

    EXPECT_EQ(editor_.tbsOptions()->SelectedIndex(), c.expectedTab);
    ExpectOnlyPageInView(c.expectedTab);
    // Ctrl+Tab may change the page but must neither move the focus nor alter a value, in the cases
    // where it switches and in those where it does not.
    EXPECT_EQ(FocusName(), focusBefore);
    EXPECT_EQ(editor_.Fields(), fieldsBefore);
}

// From the strip, 4 goes to 5 and 6 wraps to 1. Shift+Tab can arrive as Key_Tab with Shift or as
// Key_Backtab, so both forms are tried. The last three cases put the focus on a text box, a list
// and a button. The names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, CtrlTabTest,
    ::testing::Values(
        CtrlTabCase{"HeroToGirl", 4, Qt::Key_Tab, Qt::ControlModifier, nullptr, 5},
        CtrlTabCase{"SpriteWrapsToMisc1", 6, Qt::Key_Tab, Qt::ControlModifier, nullptr, 1},
        CtrlTabCase{"Misc2ToMisc3", 2, Qt::Key_Tab, Qt::ControlModifier, nullptr, 3},
        CtrlTabCase{"CtrlShiftTabDoesNothing", 4, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, nullptr, 4},
        CtrlTabCase{"CtrlBacktabDoesNothing", 4, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, nullptr, 4},
        CtrlTabCase{"CtrlAltTabDoesNothing", 5, Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier, nullptr, 5},
        CtrlTabCase{"InATextBoxDoesNothing", 4, Qt::Key_Tab, Qt::ControlModifier, "txtStr(0)", 4},
        CtrlTabCase{"InASlotListDoesNothing", 2, Qt::Key_Tab, Qt::ControlModifier, "cboArmor(0)", 2},
        CtrlTabCase{"OnAButtonDoesNothing", 6, Qt::Key_Tab, Qt::ControlModifier, "chkMagic(1)", 6}),
    [](const ::testing::TestParamInfo<CtrlTabCase>& info) { return std::string(info.param.name); });

// ---- "Have All Items" -------------------------------------------------

TEST_F(EditorCommandsTest, HaveAllItemsPressesAndReleasesAllElevenRingButtons) {
    ClickTab(3);
    // Three clicks: on, off and on again. The third shows that releasing the buttons leaves the
    // ring button working.
    for (const bool checked : {true, false, true}) {
        Click(QStringLiteral("chkItemRing"));
        ASSERT_EQ(editor_.chkItemRing()->isChecked(), checked);
        for (int k = 0; k < 11; ++k) EXPECT_EQ(editor_.chkItem(k)->isChecked(), checked) << "chkItem(" << k << ")";
    }
    EXPECT_TRUE(messages_->problems.empty());
}

// ---- File > Open and File > Save ----------------------------------------

TEST_F(EditorCommandsTest, OpenAsksTheDialogWithTheStateFilterOverTheWindow) {
    Open(std::nullopt);
    // An ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(chooser_->owners.size(), 1u);
    EXPECT_EQ(chooser_->owners.front(), &editor_);
    // ZSNES first, the entry the dialog starts with; every file last.
    const QStringList entries = chooser_->nameFilters.front().split(QStringLiteral(";;"));
    EXPECT_EQ(entries.front(), QStringLiteral("Zsnes Save State (*.zs*)"));
    EXPECT_EQ(entries.back(), QStringLiteral("All Files (*)"));
}

TEST_F(EditorCommandsTest, CancelledDialogLeavesFieldsAndSaveTarget) {
    // Cancelling is tried twice: here with nothing opened yet, and below with a file open and an
    // edit not yet saved.
    const EditorFields empty = editor_.Fields();
    Open(std::nullopt);
    EXPECT_EQ(editor_.Fields(), empty);

    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("first.zst"), original);
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("55"));
    const EditorFields edited = editor_.Fields();

    Open(std::nullopt);
    EXPECT_EQ(editor_.Fields(), edited);
    EXPECT_TRUE(messages_->problems.empty());

    // The cancelled dialog must not have dropped the path either: the typed 55 lands in the file
    // opened before.
    Save();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(ByteAt(ReadFile(path), kHero + kStrength), 55);
}

TEST_F(EditorCommandsTest, SaveBeforeAnyOpenWritesNothingAndShowsNothing) {
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("never-opened.zst"), original);
    ClickTab(3);
    // An edit is pending, so the save has something it could write, yet there is no file to take
    // it.
    Click(QStringLiteral("chkMoney"));

    Save();

    EXPECT_EQ(messages_->saved, 0);
    EXPECT_TRUE(messages_->problems.empty());
    // The file exists on disk but was never opened, so it must keep its bytes.
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(EditorCommandsTest, SaveWritesIntoTheFileOpenedLast) {
    // Different seeds give the two files different patterns, and the strengths 12 and 34 are set
    // by hand so that the text box shows which one is loaded.
    QByteArray first = MakeState(11);
    QByteArray second = MakeState(99);
    first[kHero + kStrength] = 12;
    second[kHero + kStrength] = 34;
    const QString firstPath = WriteState(QStringLiteral("first.zst"), first);
    const QString secondPath = WriteState(QStringLiteral("second.zs1"), second);

    Open(firstPath);
    ClickTab(4);
    EXPECT_EQ(TextOf(QStringLiteral("txtStr(0)")), QStringLiteral("12"));
    Open(secondPath);
    EXPECT_EQ(TextOf(QStringLiteral("txtStr(0)")), QStringLiteral("34"));
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("66"));
    Save();

    EXPECT_EQ(messages_->saved, 1);
    // The whole first file is compared, so a stray write at another offset would show too.
    EXPECT_EQ(ReadFile(firstPath), first);
    EXPECT_EQ(ByteAt(ReadFile(secondPath), kHero + kStrength), 66);
}

struct BadFileCase {
    const char* name;
    long size;  // bytes to write; negative: no file at all
    friend std::ostream& operator<<(std::ostream& out, const BadFileCase& c) { return out << c.name; }
};

class FailedLoadTest : public EditorCommandsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(FailedLoadTest, KeepsFieldsAndSaveTargetAndShowsTheProblem) {
    const QString goodPath = WriteState(QStringLiteral("good.zst"), MakeState());
    const QString badPath = dir_.filePath(QStringLiteral("bad.zs2"));
    QByteArray badBytes;
    if (GetParam().size >= 0) {
        // Written with its own seed and kept, so the file can later be compared with exactly what
        // was put there.
        badBytes = MakeState(5, static_cast<std::size_t>(GetParam().size));
        WriteState(QStringLiteral("bad.zs2"), badBytes);
    }
    Open(goodPath);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("44"));
    // Taken after the typing, so it includes the 44: a failed load must keep edits that are not
    // saved yet, not just the values loaded from the good file.
    const EditorFields before = editor_.Fields();

    Open(badPath);

    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_FALSE(messages_->problems.front().isEmpty());
    EXPECT_EQ(messages_->owners.front(), &editor_);
    // The busy pointer has to be taken back before the message, or the user would have to answer
    // it under a wait cursor.
    EXPECT_FALSE(messages_->busyWhenShown);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(editor_.Fields(), before);

    // The save proves that the failed load did not replace the remembered path.
    Save();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(ByteAt(ReadFile(goodPath), kHero + kStrength), 44);
    // In the "Missing" case this checks that neither the failed load nor the save created the
    // file.
    EXPECT_EQ(QFile::exists(badPath), GetParam().size >= 0);
    if (GetParam().size >= 0) {
        EXPECT_EQ(ReadFile(badPath), badBytes);
    }
}

// One byte below kStateSize is the largest size that must be refused, which pins the limit
// exactly; 0 is the other end. -1 writes no file.
INSTANTIATE_TEST_SUITE_P(Files, FailedLoadTest,
                         ::testing::Values(BadFileCase{"Missing", -1}, BadFileCase{"OneByteShort", static_cast<long>(kStateSize) - 1},
                                           BadFileCase{"Empty", 0}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    // The tab that has `box`: 4, 5 and 6 go with the control indexes 0, 1 and 2.
    int tab;
    const char* box;
    const char* typed;
    const char* character;  // as the message names the field
    const char* caption;
    friend std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.name; }
};

class RefusedSaveTest : public EditorCommandsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSaveTest, LeavesTheFileUnchangedAndNamesTheField) {
    const RefusedCase& c = GetParam();
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("state.zst"), original);
    Open(path);
    ClickTab(1);
    Click(QStringLiteral("chkWep(0)"));  // a change that would reach the file
    ClickTab(c.tab);
    TypeInto(QString::fromLatin1(c.box), QString::fromLatin1(c.typed));

    Save();

    EXPECT_EQ(messages_->saved, 0);
    // One bad field gives one message, although a valid change is waiting as well.
    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_TRUE(messages_->problems.front().contains(QString::fromLatin1(c.character)));
    EXPECT_TRUE(messages_->problems.front().contains(QString::fromLatin1(c.caption)));
    EXPECT_FALSE(messages_->busyWhenShown);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Nothing at all is written, not even the valid weapon change: a save either takes every field
    // or leaves the file alone.
    EXPECT_EQ(ReadFile(path), original);
    // The rejected text stays in the box for the user to correct.
    EXPECT_EQ(TextOf(QString::fromLatin1(c.box)), QString::fromLatin1(c.typed));
}

// Covers a negative number, text that is no number, and empty boxes. The message uses the caption
// on the page and not the control's name: txtMag(0) is reported as "Magic Def".
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedSaveTest,
    ::testing::Values(RefusedCase{"NegativeStrength", 4, "txtStr(0)", "-1", "Hero", "Strength"},
                      RefusedCase{"WordNotANumber", 5, "txtHPL(1)", "x", "Girl", "Current HP"},
                      RefusedCase{"EmptyLevel", 6, "txtLevel(2)", "", "Sprite", "Level"},
                      RefusedCase{"EmptyMagicDefense", 4, "txtMag(0)", "", "Hero", "Magic Def"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Loading and saving, whether they succeed or fail, run with the busy
// pointer, which is back to normal before any message comes up.
TEST_F(EditorCommandsTest, LoadAndSaveRunUnderTheBusyPointer) {
    const QString good = WriteState(QStringLiteral("good.zst"), MakeState());
    // 100 bytes, under the full size, so the load fails.
    const QString tooShort = WriteState(QStringLiteral("short.zst"), MakeState(3, 100));
    using Call = WatchingStore::Call;

    Open(tooShort);  // fails
    Open(good);
    Save();
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("-1"));
    Save();  // refused

    // The refused save is in the list too, so "-1" is turned down after the store has been called
    // and not by the window beforehand. No Identify appears, since the file did not change between
    // load and save.
    EXPECT_EQ(store_->calls, (std::vector<Call>{{"Load", true}, {"Load", true}, {"Save", true}, {"Save", true}}));
    // One for the short file and one for the refused strength.
    EXPECT_EQ(messages_->problems.size(), 2u);
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_FALSE(messages_->busyWhenShown);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Open with Ctrl+O, change one control of each kind with keys and mouse,
// save with Ctrl+S, and compare the whole file with the bytes expected.
TEST_F(EditorCommandsTest, OpenEditSaveWritesExactlyTheExpectedBytes) {
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("slot.zs4"), original);

    Open(path);
    ASSERT_TRUE(messages_->problems.empty());

    ClickTab(4);  // Hero: type a strength
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("77"));

    ClickTab(2);  // Misc. 2: helmet slot 1 holds "Golden Tiara"; Down picks the next entry
    auto* helmet = qobject_cast<QComboBox*>(Named(QStringLiteral("cboHelmet(1)")));
    ASSERT_NE(helmet, nullptr);
    // The fixture's byte 7 in slot 1. Checking the name first makes sure that Down starts from the
    // known entry and ends on 8, "Racoon Cap".
    ASSERT_EQ(helmet->currentText(), QStringLiteral("Golden Tiara"));
    // The click goes to the line edit because that is the part of an editable list a user clicks
    // to give it the focus.
    QTest::mouseClick(helmet->lineEdit(), Qt::LeftButton);
    ASSERT_EQ(FocusName(), QStringLiteral("cboHelmet(1)"));
    Press(Qt::Key_Down);
    ASSERT_EQ(helmet->currentText(), QStringLiteral("Racoon Cap"));

    ClickTab(1);  // Misc. 1: the third weapon
    Click(QStringLiteral("chkWep(2)"));

    ClickTab(5);  // Girl: all magic
    Click(QStringLiteral("chkMagic(0)"));

    ClickTab(3);  // Misc. 3: the item ring
    Click(QStringLiteral("chkItemRing"));

    Save();
    ASSERT_TRUE(messages_->problems.empty()) << messages_->problems.front().toStdString();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_FALSE(messages_->busyWhenShown);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Starts from the file's old content, so each byte not set below is expected to stay as it
    // was.
    QByteArray expected = original;
    expected[kHero + kStrength] = 77;
    // Even slots nobody touched change on a save, because 0, "Nothing" and "Equipped" are written
    // as 0xFF. Only slot 1 differs from the normal saved run.
    SlotBytes helmets = kHelmetsSaved;
    helmets[1] = 8;  // "Racoon Cap"
    PutRun(expected, kHelmets, helmets);
    PutRun(expected, kArmor, kArmorSaved);
    PutRun(expected, kAccessories, kAccessoriesSaved);
    // The item ring writes its eleven entries in ascending order, with 0xFF in the twelfth place.
    const unsigned char ring[12] = {0, 1, 2, 3, 4, 5, 10, 38, 39, 40, 41, 0xFF};
    for (int k = 0; k < 12; ++k) expected[kRing + k] = static_cast<char>(ring[k]);
    // Money, the other seven weapons and the mana buttons were not pressed, and a save writes
    // zeros for them over the pattern bytes.
    for (int k = 0; k < 4; ++k) expected[kMoney + k] = 0;
    // Only chkWep(2) was pressed, so only the third byte of the run is 0x08.
    for (int k = 0; k < 8; ++k) expected[kWeaponRun + k] = static_cast<char>(k == 2 ? 0x08 : 0x00);
    for (int k = 0; k < 8; ++k) expected[kManaRun + k] = 0;
    // chkMagic(0) fills the Girl's whole magic run. chkMagic(1) was not pressed, and there the
    // original bytes are expected, unlike the zeros above.
    for (std::uint32_t k = 0; k < kMagicBytes; ++k) expected[kGirl + kMagic + k] = 0x38;  // the Sprite's stay

    const QByteArray written = ReadFile(path);
    // Must hold before the loop, which indexes both arrays by the expected length.
    ASSERT_EQ(written.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ByteAt(written, i), ByteAt(expected, i)) << "offset 0x" << std::hex << i;

    // Lists that showed "Equipped" show "Nothing" after the save.
    auto* equipped = qobject_cast<QComboBox*>(Named(QStringLiteral("cboHelmet(3)")));
    // Slot 3 held 21, which was shown as "Equipped" and saved as 0xFF. The list has to follow the
    // file, or the window would show something the file no longer holds.
    ASSERT_NE(equipped, nullptr);
    EXPECT_EQ(equipped->currentIndex(), 0);
    EXPECT_EQ(equipped->currentText(), QStringLiteral("Nothing"));
}

// ---- What other programs do to the file -----------------------------------

// The file as another program saves it after the editor read it: other
// bytes throughout, the same length.
QByteArray OtherProgramsState() { return MakeState(77); }

TEST_F(EditorCommandsTest, AFileChangedSinceOpenedIsOverwrittenOnlyWhenTheUserSaysSo) {
    const QByteArray first = MakeState();
    const QString path = WriteState(QStringLiteral("slot.zst"), first);
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("55"));
    const QByteArray other = OtherProgramsState();
    // Rewritten in place, so it is still the same file with other content. A rename, tested
    // further down, leads to a different question.
    WriteState(QStringLiteral("slot.zst"), other);

    // No answer is queued, so RecordingMessages says no.
    Save();  // answered with Cancel
    ASSERT_EQ(messages_->questions.size(), 1u);
    EXPECT_TRUE(messages_->questions[0].contains(QStringLiteral("\"slot.zst\""))) << messages_->questions[0].toStdString();
    EXPECT_TRUE(messages_->questions[0].contains(QStringLiteral("changed on disk since it was opened")));
    EXPECT_EQ(messages_->saved, 0);
    EXPECT_TRUE(messages_->problems.empty());
    EXPECT_EQ(ReadFile(path), other);

    messages_->overwriteAnswers.push_back(true);
    // The earlier Cancel settled nothing for later: the file still differs from the one loaded, so
    // the question comes again.
    Save();  // asked again, and answered with Overwrite
    EXPECT_EQ(messages_->questions.size(), 2u);
    ASSERT_EQ(messages_->saved, 1);
    const QByteArray overwritten = ReadFile(path);
    ASSERT_EQ(overwritten.size(), other.size());
    EXPECT_EQ(ByteAt(overwritten, kHero + kStrength), 55);
    EXPECT_EQ(ByteAt(overwritten, kGirl + kStrength), ByteAt(first, kGirl + kStrength));  // the window's values
    // An overwrite puts the window's fields into the file as it is now. Bytes outside those fields
    // come from the other program, not from the state loaded at the start.
    EXPECT_EQ(overwritten.left(kHelmets), other.left(kHelmets));  // and what the editor never writes stays
    EXPECT_EQ(overwritten.mid(kHero + 12, 10), other.mid(kHero + 12, 10));

    // After an overwrite the window must remember the file's new identity, otherwise each later
    // save would ask again.
    Save();  // the file is as the editor left it: no question
    EXPECT_EQ(messages_->questions.size(), 2u);
    EXPECT_EQ(messages_->saved, 2);
    EXPECT_FALSE(messages_->busyWhenShown);
    using Call = WatchingStore::Call;
    // The order shows how an overwrite works. The first Save ends in the question and Cancel. The
    // second ends in the question and Overwrite, after which the window identifies the file as it
    // is now and calls Save again with that identity. The last Save goes straight through.
    EXPECT_EQ(store_->calls, (std::vector<Call>{{"Load", true}, {"Save", true}, {"Save", true}, {"Identify", true},
                                                {"Save", true}, {"Save", true}}));
}

// Another program saved by writing a new file and renaming it over the one
// the editor read: the question says the path names another file now, and
// Overwrite writes into that file.
TEST_F(EditorCommandsTest, AFileRenamedOverTheOpenedOneIsAskedAboutAsAnotherFile) {
    const QString path = WriteState(QStringLiteral("slot.zst"), MakeState());
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("55"));
    const QByteArray other = OtherProgramsState();
    // Written next to the target, so both names are on one file system and the rename can replace
    // the file in a single step.
    const QString renamed = WriteState(QStringLiteral("slot.tmp"), other);
    ASSERT_TRUE(std::filesystem::exists(renamed.toStdString()));
    std::filesystem::rename(renamed.toStdString(), path.toStdString());

    Save();  // answered with Cancel
    ASSERT_EQ(messages_->questions.size(), 1u);
    EXPECT_TRUE(messages_->questions[0].contains(QStringLiteral("now names another file")))
        << messages_->questions[0].toStdString();
    // This question gives the full path, while the one for a file changed in place gives just its
    // name.
    EXPECT_TRUE(messages_->questions[0].contains(QStringLiteral("\"%1\"").arg(path)));
    EXPECT_EQ(ReadFile(path), other);

    messages_->overwriteAnswers.push_back(true);
    Save();
    ASSERT_EQ(messages_->saved, 1);
    // The typed value is in the file that now has the name, so the save goes by path and not to
    // the file that was replaced.
    EXPECT_EQ(ByteAt(ReadFile(path), kHero + kStrength), 55);
}

struct AnswerKeyCase {
    const char* name;
    Qt::Key key;
    friend std::ostream& operator<<(std::ostream& out, const AnswerKeyCase& c) { return out << c.name; }
};

class ChangedOnDiskBoxTest : public EditorCommandsTest, public ::testing::WithParamInterface<AnswerKeyCase> {};

// The real question box: Cancel is the default, and Return and Escape
// both leave the file exactly as the other program wrote it.
TEST_P(ChangedOnDiskBoxTest, ReturnAndEscapeCancel) {
    const QString path = WriteState(QStringLiteral("slot.zst"), MakeState());
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("55"));
    const QByteArray other = OtherProgramsState();
    WriteState(QStringLiteral("slot.zst"), other);
    editor_.SetMessages(std::make_unique<BoxMessages>());
    messages_ = nullptr;

    struct Shown {
        QString title, text, defaultButton, escapeButton, answer;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } shown;
    // Only the question comes up: a wrong default that saved would bring
    // the "Saved" box, which fails the test at once and is closed.
    test::OnlyModal answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        auto caption = [](QAbstractButton* b) { return b ? b->text().remove(QLatin1Char('&')) : QString(); };
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        shown.defaultButton = caption(box->defaultButton());
        shown.escapeButton = caption(box->escapeButton());
        for (QAbstractButton* b : box->buttons()) shown.buttons << caption(b);
        QTest::keyClick(box, GetParam().key);
        shown.answer = caption(box->clickedButton());
    });
    Save();

    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(shown.title, QStringLiteral("Vantrel"));
    EXPECT_TRUE(shown.text.contains(QStringLiteral("\"slot.zst\" has changed on disk since it was opened")))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("Overwrite saves")));
    EXPECT_TRUE(shown.text.contains(QStringLiteral("Cancel saves nothing")));
    EXPECT_EQ(shown.icon, QMessageBox::Question);
    shown.buttons.sort();
    EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Overwrite")}));
    EXPECT_EQ(shown.defaultButton, QStringLiteral("Cancel"));
    EXPECT_EQ(shown.escapeButton, QStringLiteral("Cancel"));
    EXPECT_EQ(shown.answer, QStringLiteral("Cancel"));
    EXPECT_EQ(ReadFile(path), other);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, ChangedOnDiskBoxTest,
                         ::testing::Values(AnswerKeyCase{"Return", Qt::Key_Return}, AnswerKeyCase{"Escape", Qt::Key_Escape}),
                         [](const ::testing::TestParamInfo<AnswerKeyCase>& info) { return std::string(info.param.name); });

// Replaces the file at `path` with a named pipe that nothing writes into.
void TurnIntoPipe(const QString& path) {
    // mkfifo fails when the name is taken, so the file must go first.
    ASSERT_TRUE(QFile::remove(path));
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // here, so an editor that simply opened the path would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

TEST_F(EditorCommandsTest, APathThatBecomesAPipeGivesAMessageAndTheWindowGoesOn) {
    const QString good = WriteState(QStringLiteral("good.zst"), MakeState());
    Open(good);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("44"));
    const EditorFields before = editor_.Fields();

    // Chosen as a file; a pipe by the time it is opened.
    const QString racing = WriteState(QStringLiteral("racing.zst"), MakeState(5));
    // Captures `racing` by reference, which is fine because the hook runs inside the Open below
    // and is removed right after it.
    chooser_->beforeAnswer = [&racing] { TurnIntoPipe(racing); };
    Open(racing);
    chooser_->beforeAnswer = nullptr;
    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_TRUE(messages_->problems[0].contains(QStringLiteral("is a pipe"))) << messages_->problems[0].toStdString();
    EXPECT_EQ(editor_.Fields(), before);

    Save();  // still into the file opened before
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(ByteAt(ReadFile(good), kHero + kStrength), 44);

    // The same for saving: the file the window remembers is now a pipe. The test does not read
    // `good` again after this, since ReadFile would block on it.
    TurnIntoPipe(good);
    Save();
    ASSERT_EQ(messages_->problems.size(), 2u);
    EXPECT_TRUE(messages_->problems[1].contains(QStringLiteral("is a pipe")));
    EXPECT_TRUE(messages_->problems[1].contains(QStringLiteral("Nothing was saved")));
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(EditorCommandsTest, ANonAsciiPathGoesFromTheDialogToTheBytesAndIntoMessages) {
    // The name mixes Latin, CJK and symbol characters, so no single 8-bit code page could carry it
    // from the dialog to the file system.
    const QString path = WriteState(QString::fromUtf8("Zustand äöü 雪 ①.zst"), MakeState());
    Open(path);
    ASSERT_TRUE(messages_->problems.empty());
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("66"));
    Save();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(ByteAt(ReadFile(path), kHero + kStrength), 66);

    const QString missing = dir_.filePath(QString::fromUtf8("fehlt ß 雪.zst"));
    Open(missing);
    ASSERT_EQ(messages_->problems.size(), 1u);
    // The path must come back in the message character for character, in quotes, after its trip
    // through the file system's encoding.
    EXPECT_TRUE(messages_->problems[0].contains(QLatin1Char('"') + missing + QLatin1Char('"')))
        << messages_->problems[0].toStdString();
}

// Writes of a save that fail: the `failFrom`th write and, with
// `andAfter`, every one after it, so that the old bytes cannot go back.
int writesSoFar = 0;
int failFrom = 0;
bool andAfter = false;
std::error_code CountedWriteFails(sys::NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                                  std::size_t& done) {
    ++writesSoFar;
    if (writesSoFar == failFrom || (andAfter && writesSoFar > failFrom)) return std::make_error_code(std::errc::io_error);
    return sys::SystemCalls().writeAt(handle, offset, bytes, done);
}

// The third write of a save fails (the copy kept first, a run of bytes,
// then the next): the window says nothing was saved, the file holds what
// it held, and the next save goes through without a question.
TEST_F(EditorCommandsTest, AFailedWriteIsReportedAndLeavesTheFileAsItWas) {
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("slot.zst"), original);
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("33"));
    {
        writesSoFar = 0, failFrom = 3, andAfter = false;
        const testing::CallsInPlace failing([](sys::Calls& calls) { calls.writeAt = CountedWriteFails; });
        Save();
    }
    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_TRUE(messages_->problems[0].contains(QStringLiteral("Nothing was saved: the file is as it was")))
        << messages_->problems[0].toStdString();
    EXPECT_EQ(messages_->saved, 0);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Save();
    EXPECT_TRUE(messages_->questions.empty());
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(ByteAt(ReadFile(path), kHero + kStrength), 33);
}

// A save that stops part of the way, the old bytes not put back, leaves a
// file that differs from the one opened: the question about it says the
// change may be that save's own, not another program's.
TEST_F(EditorCommandsTest, AfterASaveThatStoppedPartWayTheQuestionBlamesNoOtherProgram) {
    const QString path = WriteState(QStringLiteral("slot.zst"), MakeState());
    Open(path);
    Save();  // the first save keeps its copy; the next has none to write
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("33"));
    {
        writesSoFar = 0, failFrom = 2, andAfter = true;
        const testing::CallsInPlace failing([](sys::Calls& calls) { calls.writeAt = CountedWriteFails; });
        Save();
    }
    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_TRUE(messages_->problems[0].contains(QStringLiteral("may hold only part of the new values")))
        << messages_->problems[0].toStdString();

    Save();  // answered with Cancel
    ASSERT_EQ(messages_->questions.size(), 1u);
    EXPECT_TRUE(messages_->questions[0].contains(QStringLiteral("the save that did not finish")))
        << messages_->questions[0].toStdString();
    EXPECT_FALSE(messages_->questions[0].contains(QStringLiteral("emulator")));

    messages_->overwriteAnswers.push_back(true);
    Save();
    EXPECT_EQ(messages_->saved, 2);
    EXPECT_EQ(ByteAt(ReadFile(path), kHero + kStrength), 33);
}

// ---- Copies kept before a save ------------------------------------------

// The copies kept of the file at `path`, in the test's own state folder.
std::vector<Backup> CopiesOf(const QString& path) { return BackupFolder().Of(QFile::encodeName(path).toStdString()); }

// The first save of each file opened keeps a copy of it as it was opened,
// in $XDG_STATE_HOME/vantrel/backups; later saves of it keep none.
TEST_F(EditorCommandsTest, TheFirstSaveOfAnOpenedFileKeepsACopyOfItAsItWas) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_STATE_HOME")) << "ctest gives each test a state folder of its own";
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("slot.zst"), original);
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("55"));
    Save();
    ASSERT_EQ(messages_->saved, 1);
    auto copies = CopiesOf(path);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].path.parent_path(),
              std::filesystem::path(qEnvironmentVariable("XDG_STATE_HOME").toStdString()) / "vantrel" / "backups");
    EXPECT_EQ(ReadFile(QString::fromStdString(copies[0].path.string())), original);

    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("66"));
    Save();
    EXPECT_EQ(messages_->saved, 2);
    EXPECT_EQ(ByteAt(ReadFile(path), kHero + kStrength), 66);
    EXPECT_EQ(CopiesOf(path).size(), 1u);

    // Opened again: its first save keeps the file as it is then.
    Open(path);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("77"));
    Save();
    copies = CopiesOf(path);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(ByteAt(ReadFile(QString::fromStdString(copies[0].path.string())), kHero + kStrength), 66);
    EXPECT_TRUE(messages_->problems.empty());
}

// A copy that cannot be made (a file where the folder would be) stops the
// save, says where, and writes nothing; the next save keeps its copy.
TEST_F(EditorCommandsTest, ASaveThatCannotKeepItsCopySavesNothing) {
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("slot.zst"), original);
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("55"));
    const QString blocked = WriteState(QStringLiteral("state"), QByteArray("x"));
    {
        const QByteArray home = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocked));
        Save();
        qputenv("XDG_STATE_HOME", home);
    }
    EXPECT_EQ(messages_->saved, 0);
    ASSERT_EQ(messages_->problems.size(), 1u);
    EXPECT_TRUE(messages_->problems[0].startsWith(QStringLiteral("Could not keep a copy of \"%1\" in \"%2/vantrel/backups\" "
                                                                 "before saving: ")
                                                      .arg(path, blocked)))
        << messages_->problems[0].toStdString();
    EXPECT_TRUE(messages_->problems[0].contains(QStringLiteral("Nothing was saved.")));
    EXPECT_EQ(ReadFile(path), original);

    Save();
    EXPECT_EQ(messages_->saved, 1);
    EXPECT_EQ(CopiesOf(path).size(), 1u);
}

// ---- Where the open dialog starts -----------------------------------------

// In the folder of the file last opened, with the entry of the filter that
// lists it, this run and the next (a new window, which reads the program's
// settings); a file that could not be read changes nothing.
TEST_F(EditorCommandsTest, TheOpenDialogStartsInTheFolderOfTheFileLastOpened) {
    const QString path = WriteState(QStringLiteral("slot.state"), MakeState());
    const std::filesystem::path folder = QFile::encodeName(dir_.path()).toStdString();
    const QString retroArch = QStringLiteral("RetroArch Save State (*.state *.state1 *.state2 *.state3 *.state4 "
                                             "*.state5 *.state6 *.state7 *.state8 *.state9 *.state.auto)");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("other")));
    Open(path);
    Open(dir_.filePath(QStringLiteral("other/missing.zst")));
    Open(std::nullopt);
    ASSERT_EQ(chooser_->folders.size(), 3u);
    EXPECT_EQ(chooser_->folders[1], folder);
    EXPECT_EQ(chooser_->folders[2], folder);
    EXPECT_EQ(chooser_->selectedFilters[2], retroArch);

    frmEditor next;
    auto chooser = std::make_unique<QueuedChooser>();
    QueuedChooser* asked = chooser.get();
    next.OSdlg().SetChooser(std::move(chooser));
    next.mnuFileOpen()->trigger();
    ASSERT_EQ(asked->folders.size(), 1u);
    EXPECT_EQ(asked->folders[0], folder);
    EXPECT_EQ(asked->selectedFilters[0], retroArch);
}

// ---- Exit, the close box, and the Help menu ------------------------------

// Alt with the access key opens a top-level menu; the item's key chooses it.
void ChooseMenuItem(QWidget* window, Qt::Key menuKey, Qt::Key itemKey) {
    // The menu key goes to the focused control, as it would for a user, and to the window when
    // nothing has the focus.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, menuKey, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    // If the menu did not open there is no popup, and the item's key must not be sent.
    ASSERT_NE(qobject_cast<QMenu*>(popup), nullptr);
    QTest::keyClick(popup, itemKey);
}

struct ExitCase {
    const char* name;
    bool byMenu;  // File > Exit; otherwise the close box
    friend std::ostream& operator<<(std::ostream& out, const ExitCase& c) { return out << c.name; }
};

class ExitTest : public EditorCommandsTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, EndsTheProgramAtOnceWithoutAQuestionOrASave) {
    const QByteArray original = MakeState();
    const QString path = WriteState(QStringLiteral("state.zst"), original);
    Open(path);
    ClickTab(4);
    TypeInto(QStringLiteral("txtStr(0)"), QStringLiteral("99"));  // never saved

    const bool byMenu = GetParam().byMenu;
    // Queued so that it runs once exec() has started: asking an event loop to exit before it runs
    // has no effect.
    QTimer::singleShot(0, &editor_, [this, byMenu] {
        if (byMenu)
            ChooseMenuItem(&editor_, Qt::Key_F, Qt::Key_E);
        else
            editor_.close();
    });
    // Fails the test rather than hanging if the program does not end.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    const int code = QApplication::exec();

    // 0 means the window's closing ended the loop; the fallback timer would give 1.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_EQ(messages_->saved, 0);
    EXPECT_TRUE(messages_->problems.empty());
    // The typed 99 is lost on purpose: leaving the program neither saves nor asks.
    EXPECT_EQ(ReadFile(path), original);
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitTest, ::testing::Values(ExitCase{"FileExit", true}, ExitCase{"CloseBox", false}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(EditorCommandsTest, HelpAboutShowsTheAboutWindowModallyOverTheEditor) {
    bool shown = false;
    // Set up first, because choosing the item does not return while the modal window is open.
    // Closing it at the end of the lambda lets the test go on.
    test::WhenModalAppears([&](QWidget* modal) {
        auto* about = qobject_cast<frmAbout*>(modal);
        ASSERT_NE(about, nullptr);
        shown = true;
        EXPECT_EQ(about->parentWidget(), &editor_);
        EXPECT_TRUE(about->isModal());
        about->close();
    });
    ChooseMenuItem(&editor_, Qt::Key_H, Qt::Key_A);
    // Would stay false if no modal window came up or if it was not the About window.
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EditorCommandsTest, HelpHelpDoesNothing) {
    const EditorFields before = editor_.Fields();
    ChooseMenuItem(&editor_, Qt::Key_H, Qt::Key_H);
    // Lets anything the menu item may have queued run, so a window opened with a delay would be
    // noticed by the checks below.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(chooser_->owners.empty());
    EXPECT_EQ(messages_->saved, 0);
    EXPECT_TRUE(messages_->problems.empty());
    EXPECT_EQ(editor_.Fields(), before);
    EXPECT_TRUE(editor_.isVisible());
}

}  // namespace
}  // namespace vantrel
