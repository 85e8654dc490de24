// The window's own kinds of control, each in a small window of its own:
// the text box limit, the slot list's selection by typed text, and the
// push-button check box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <array>
#include <cctype>
#include <ostream>
#include <sstream>
#include <tuple>
#include <string_view>

#include "Controls.h"

namespace vantrel {
namespace {

// A shown, active window holding the control under test and a second
// control to move the focus to.
template <class Control>
class Host {
public:
    // The arguments given come first and the parent window last, so a control under test needs a
    // constructor in that order. The window is declared before the two pointers and is therefore
    // built before its address is handed to them.
    template <class... Args>
    explicit Host(Args&&... args) : control(new Control(std::forward<Args>(args)..., &window)), other(new QWidget(&window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        // A plain QWidget takes no focus from Tab or a click by default; this makes it an ordinary
        // stop for the focus.
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // The focus only takes effect in an active window, so the wait comes before setFocus().
        // ASSERT macros cannot be used in a constructor, so the outcome is kept for the test to
        // assert.
        ready = QTest::qWaitForWindowActive(&window);
        control->setFocus();
    }
    // Owns both controls as their Qt parent and deletes them with itself; the pointers below must
    // not be deleted or used after the host is gone.
    QWidget window;
    Control* control;
    QWidget* other;
    // False if the window did not become active in time. Tests check it first, since key events
    // and focus would otherwise give misleading results.
    bool ready = false;
};

// ---- TextBox --------------------------------------------------------------

// A box with a limit and a text placed by the program; what reaches it at
// the end of that text (typed, or sent along one of the routes below); what
// it then shows.
struct TextCase {
    // A phrase for the reader; the name generators below turn its spaces and punctuation into
    // underscores.
    const char* what;
    int maxChars;
    // Placed with setText(), which the limit does not cut, so it may be longer than maxChars.
    const char* set;
    const char* sent;
    const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.what; }

class TextBoxTyping : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextBoxTyping, TypingStopsAtTheLimitButSetTextStaysWhole) {
    const TextCase& c = GetParam();
    Host<TextBox> host;
    ASSERT_TRUE(host.ready);
    host.control->SetMaxChars(c.maxChars);
    host.control->setText(QString::fromUtf8(c.set));
    // Checked before typing, so that a text cut by setText() is told apart from one cut by the
    // keys: "65535" must survive a limit of 3.
    EXPECT_EQ(host.control->text(), QString::fromUtf8(c.set));
    // Puts the cursor behind the text without selecting anything; a selection would be replaced by
    // the first key.
    host.control->end(false);
    // The keys arrive one at a time. With "7" in a box of 3, the 8 and the 9 go in to make "789",
    // and the 1 and the 0 are refused.
    QTest::keyClicks(host.control, QString::fromUtf8(c.sent));
    EXPECT_EQ(host.control->text().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxTyping,
    ::testing::Values(TextCase{"third digit of a level", 2, "", "123", "12"},
                      TextCase{"up to the limit", 3, "", "999", "999"},
                      TextCase{"a loaded word longer than the box", 3, "65535", "1", "65535"},
                      TextCase{"a loaded level at the limit", 2, "25", "6", "25"},
                      TextCase{"room left after a short load", 3, "7", "8910", "789"}),
    [](const auto& info) {
        // gtest accepts no spaces in a test name, so "up to the limit" becomes "up_to_the_limit".
        // The cast is needed because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(TextBoxTest, AnOverlongTextCanBeShortenedAndRefilledToTheLimitOnly) {
    Host<TextBox> host;
    ASSERT_TRUE(host.ready);
    host.control->SetMaxChars(3);
    host.control->setText(QStringLiteral("65535"));
    host.control->end(false);
    QTest::keyClick(host.control, Qt::Key_Backspace);
    EXPECT_EQ(host.control->text(), QStringLiteral("6553"));
    QTest::keyClicks(host.control, QStringLiteral("9"));
    EXPECT_EQ(host.control->text(), QStringLiteral("6553"));  // still over the limit
    // Two more deletions leave "65", which has one place free under the limit of 3: the 7 goes in,
    // the 8 and the 9 do not.
    QTest::keyClick(host.control, Qt::Key_Backspace);
    QTest::keyClick(host.control, Qt::Key_Backspace);
    QTest::keyClicks(host.control, QStringLiteral("789"));
    EXPECT_EQ(host.control->text(), QStringLiteral("657"));
    // Typing over a selection replaces it, within the limit.
    host.control->setText(QStringLiteral("65535"));
    // The first key replaces the whole selection, so the count starts again from "1", and the 4
    // finds the box full at "123".
    host.control->selectAll();
    QTest::keyClicks(host.control, QStringLiteral("1234"));
    EXPECT_EQ(host.control->text(), QStringLiteral("123"));
}

TEST(TextBoxTest, PastingTakesOnlyWhatFits) {
    Host<TextBox> host;
    ASSERT_TRUE(host.ready);
    host.control->SetMaxChars(3);
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    QTest::keyClick(host.control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(host.control->text(), QStringLiteral("123"));
    // A full box takes nothing; with one character selected, one comes in.
    QTest::keyClick(host.control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(host.control->text(), QStringLiteral("123"));
    // Selects the "2" of "123". Replacing it leaves room for one character, and the paste supplies
    // its first, the "1", which gives "113".
    host.control->setSelection(1, 1);
    QTest::keyClick(host.control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(host.control->text(), QStringLiteral("113"));
}

// ---- TextBox: characters, whichever way they arrive ----------------------

// Text reaches a box by one of these routes.
enum class Route { Typing, PasteKeys, ContextMenuPaste, Drop, InputMethod, MiddleClick };

// Used by gtest for failure messages and by the name generator for the routes. The names stand in
// the order of the enumerators and are picked by value, so a new route needs its name at the same
// position.
std::ostream& operator<<(std::ostream& out, Route route) {
    const char* names[] = {"Typing", "PasteKeys", "ContextMenuPaste", "Drop", "InputMethod", "MiddleClick"};
    return out << names[static_cast<int>(route)];
}

// Chooses Paste in the context menu once it is up; false if it never came.
bool PasteFromContextMenu(TextBox* box) {
    // Read as soon as sendEvent() returns, so the box has to run its menu inside that call, with
    // the timer firing in the menu's event loop.
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // There may be no popup yet, or one that is not a menu; both give a null pointer here and
        // the next tick tries again.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // Stopped before the action runs, so a further tick cannot choose Paste a second time.
        poll.stop();
        // The label is looked up in QLineEdit's own translation and compared by its beginning,
        // because the standard menu can put the shortcut behind it.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                // Says that Paste was found in the menu, not that any text went in; callers check
                // the text themselves.
                chosen = true;
                action->trigger();
            }
        // Closed whether or not Paste was found, so that the menu does not stay open and hold up
        // the call that opened it.
        menu->close();
    });
    poll.start(10);
    // The poll timer is the receiver, so the pending shot lapses with it when this function
    // returns earlier.
    QTimer::singleShot(5000, &poll, &QTimer::stop);  // fail rather than hang
    const QPoint at = box->rect().center();
    // The event carries the same point twice, in the box's coordinates and in those of the screen,
    // where the menu is placed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);
    return chosen;
}

TEST(TextBoxTest, TheContextMenusPasteKeepsToTheLimitToo) {
    Host<TextBox> host;
    ASSERT_TRUE(host.ready);
    host.control->SetMaxChars(2);
    QApplication::clipboard()->setText(QStringLiteral("4567"));
    EXPECT_TRUE(PasteFromContextMenu(host.control));
    // The box starts empty, so the limit of 2 lets in the first two of the four digits.
    EXPECT_EQ(host.control->text(), QStringLiteral("45"));
}

// Sends `text` to the end of the box by `route`. Typing sends one key
// event per character, an emoji's two halves together as a keyboard does.
void Deliver(Route route, TextBox* box, const QString& text) {
    box->end(false);
    // Just inside the right edge at half height, to the right of these short texts. A drop and a
    // middle click insert where the pointer is, not at the cursor, so the point has to stand for
    // the end of the text.
    const QPoint end(box->width() - 2, box->height() / 2);
    switch (route) {
        case Route::Typing:
            // toUcs4() yields one value per code point, and fromUcs4() turns an emoji back into
            // its two UTF-16 units, so both travel in a single key event.
            for (const char32_t character : text.toUcs4())
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUcs4(&character, 1), Qt::NoModifier);
            return;
        case Route::PasteKeys:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            return;
        case Route::ContextMenuPaste:
            QApplication::clipboard()->setText(text);
            EXPECT_TRUE(PasteFromContextMenu(box));
            return;
        case Route::Drop: {
            // A drop goes to the widget that accepted the drag's entry.
            QMimeData data;
            // The events only point to this data, so it has to live until both have been sent.
            data.setText(text);
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &drop);
            // A box that is full may refuse the drop, as when an emoji is dropped on "1" and an
            // emoji with a limit of 2. A refusal with room left is a failure.
            EXPECT_TRUE(drop.isAccepted() || CharacterCount(box->text()) >= box->MaxChars());
            return;
        }
        case Route::InputMethod: {
            QInputMethodEvent commit;
            // Without a replacement range the commit goes in at the cursor and removes nothing.
            commit.setCommitString(text);
            QApplication::sendEvent(box, &commit);
            return;
        }
        case Route::MiddleClick:
            // Sets the selection, which is separate from the clipboard that Ctrl+V reads and is
            // what the middle button pastes.
            QApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(box, Qt::MiddleButton, Qt::NoModifier, end);
            return;
    }
}

// Emoji take two UTF-16 units each, so these rows fail if units are counted: three emoji with a
// limit of 2 must leave two whole emoji, four units. For "a", emoji, "b", a cut after two units
// would split the pair.
constexpr TextCase kTextCases[] = {
    {"emoji count one each", 2, "", "\U0001F600\U0001F600\U0001F600", "\U0001F600\U0001F600"},
    {"an emoji fits where one character does", 3, "12", "\U0001F600", "12\U0001F600"},
    {"a full box takes no emoji", 2, "1\U0001F600", "\U0001F600", "1\U0001F600"},
    {"never half a pair", 2, "", "a\U0001F600b", "a\U0001F600"},
    {"an emoji in the box takes one place", 3, "\U0001F600", "abc", "\U0001F600ab"},
    {"plain text as before", 2, "", "123", "12"},
    {"accents count once", 2, "", "\u00E9t\u00E9", "\u00E9t"},
};

// Each of the 6 routes is combined with each of the 7 rows, which makes 42 tests.
class TextBoxCharacters : public ::testing::TestWithParam<std::tuple<Route, TextCase>> {};

TEST_P(TextBoxCharacters, TheLimitCountsCharactersWhicheverWayTheyArrive) {
    const auto& [route, c] = GetParam();
    // Tested before the window is built, since the route cannot deliver anything on a platform
    // without a selection.
    if (route == Route::MiddleClick && !QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste with the middle button";
    Host<TextBox> host;
    ASSERT_TRUE(host.ready);
    host.control->SetMaxChars(c.maxChars);
    host.control->setText(QString::fromUtf8(c.set));
    Deliver(route, host.control, QString::fromUtf8(c.sent));
    EXPECT_EQ(host.control->text().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, TextBoxCharacters,
    ::testing::Combine(::testing::Values(Route::Typing, Route::PasteKeys, Route::ContextMenuPaste, Route::Drop,
                                         Route::InputMethod, Route::MiddleClick),
                       ::testing::ValuesIn(kTextCases)),
    [](const auto& info) {
        // The same phrases come back for each route, so the route goes in front to keep the names
        // unique, as in "Drop_plain_text_as_before".
        std::ostringstream name;
        name << std::get<0>(info.param) << '_';
        for (const char* p = std::get<1>(info.param).what; *p; ++p)
            name << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        return name.str();
    });

TEST(TextBoxTest, AnInputMethodMayReplaceAnEmojiWithAnother) {
    Host<TextBox> host;
    ASSERT_TRUE(host.ready);
    host.control->SetMaxChars(2);
    host.control->setText(QString::fromUtf8("1\U0001F600"));
    host.control->end(false);
    // The commit takes the place of the two units before the cursor.
    QInputMethodEvent commit;
    // The range is counted in UTF-16 units from the cursor, while the limit counts characters.
    // Taking out the old emoji frees one place of two, and the new one fills it.
    commit.setCommitString(QString::fromUtf8("\U0001F601"), -2, 2);
    QApplication::sendEvent(host.control, &commit);
    EXPECT_EQ(host.control->text().toStdString(), "1\U0001F601");
    // Composing shows nothing in the text until it is committed.
    QInputMethodEvent compose(QString::fromUtf8("\U0001F602"), {});
    QApplication::sendEvent(host.control, &compose);
    EXPECT_EQ(host.control->text().toStdString(), "1\U0001F601");
    // The box already holds its two characters and this commit replaces none of them, so nothing
    // goes in.
    QInputMethodEvent more;
    more.setCommitString(QString::fromUtf8("\U0001F602"));
    QApplication::sendEvent(host.control, &more);
    EXPECT_EQ(host.control->text().toStdString(), "1\U0001F601");
}

// A commit that replaces text before the cursor: what fits goes in, and
// when none of it fits the text it would replace stays too.
TEST(TextBoxTest, AnInputMethodReplacementTakesOnlyWhatFits) {
    struct Case {
        const char* what;
        int maxChars;
        const char* set;  // placed by the program, cursor at its end
        const char* commit;
        int replacing;  // units before the cursor
        const char* shown;
    };
    // The room is what the limit leaves once the replaced text is taken out. In the second row
    // "12" loses the 2, which leaves two places for "34" of "345". In the third, "123" without its
    // 3 still fills the limit of 2, so the room is zero.
    const Case cases[] = {
        {"fits in the place of what it replaces", 3, "123", "4", 1, "124"},
        {"cut to the room it leaves", 3, "12", "345", 1, "134"},
        {"over the limit already: nothing goes, nothing goes away", 2, "123", "4", 1, "123"},
    };
    for (const Case& c : cases) {
        // Adds the row's phrase to a failure, which would otherwise give just the line shared by
        // the rows of this loop.
        SCOPED_TRACE(c.what);
        // A fresh window for each row, so no text, limit or cursor position carries over.
        Host<TextBox> host;
        ASSERT_TRUE(host.ready);
        host.control->SetMaxChars(c.maxChars);
        host.control->setText(QString::fromUtf8(c.set));
        host.control->end(false);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(c.commit), -c.replacing, c.replacing);
        QApplication::sendEvent(host.control, &commit);
        EXPECT_EQ(host.control->text().toStdString(), c.shown);
    }
}

TEST(TextBoxTest, CharacterCountAndPrefixKeepSurrogatePairsWhole) {
    const QString text = QString::fromUtf8("a\U0001F600\u00E9\U0001F601");
    // The text has six UTF-16 units but four characters, as each emoji is a pair.
    EXPECT_EQ(CharacterCount(text), 4);
    EXPECT_EQ(CharacterCount(QString()), 0);
    const char* prefixes[] = {"", "a", "a\U0001F600", "a\U0001F600\u00E9", "a\U0001F600\u00E9\U0001F601"};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(FirstCharacters(text, n).toStdString(), prefixes[n]) << n;
    // Asking for more characters than there are gives the whole text.
    EXPECT_EQ(FirstCharacters(text, 9), text);
    // A lone half counts as one character of its own.
    const QString lone = QString(QChar(0xD83D)) + QLatin1Char('x');
    EXPECT_EQ(CharacterCount(lone), 2);
    // The half is followed by "x" and not by its partner, so it may be cut off there; keeping it
    // with the "x" would exceed one character.
    EXPECT_EQ(FirstCharacters(lone, 1), QString(QChar(0xD83D)));
}

// ---- SlotCombo ------------------------------------------------------------

constexpr std::array<std::string_view, 5> kItems{"Nothing", "Overalls", "Kung Fu Suit", "Midge Robe", "Kung Fu Suit"};

struct SlotTypingCase {
    const char* typed;
    // The index in kItems, or -1, which is QComboBox's value for no selection. "Kung Fu Suit"
    // stands at 2 and at 4, and typing it must give 2.
    int selected;
};

void PrintTo(const SlotTypingCase& c, std::ostream* out) { *out << '"' << c.typed << "\" selects " << c.selected; }

class SlotComboTyping : public ::testing::TestWithParam<SlotTypingCase> {};

TEST_P(SlotComboTyping, TypedTextSelectsTheFirstEntryItEqualsOrNone) {
    const SlotTypingCase& c = GetParam();
    // The braces matter: with parentheses this line would declare a function that takes a span
    // named kItems.
    Host<SlotCombo> host{std::span<const std::string_view>(kItems)};
    ASSERT_TRUE(host.ready);
    // Starts from a selected entry, so a typed text that matches none has to clear the selection
    // rather than find it empty.
    host.control->SetSlot({3, {}});
    // The first key then replaces the text shown instead of adding to it.
    host.control->lineEdit()->selectAll();
    QTest::keyClicks(host.control, QString::fromUtf8(c.typed));
    // The selection has to follow the text at each key: "Over" on its own matches nothing, and the
    // full "Overalls" gives 1. Case counts too, so "nothing" does not find "Nothing".
    EXPECT_EQ(host.control->currentIndex(), c.selected);
    EXPECT_EQ(host.control->currentText(), QString::fromUtf8(c.typed));
    // Return and leaving the list change neither the text nor the selection.
    QTest::keyClick(host.control, Qt::Key_Return);
    host.other->setFocus();
    EXPECT_EQ(host.control->currentIndex(), c.selected);
    EXPECT_EQ(host.control->currentText(), QString::fromUtf8(c.typed));
    // An editable QComboBox by default adds the typed text as a new entry on Return; this list
    // must keep its table as it was.
    EXPECT_EQ(host.control->count(), static_cast<int>(kItems.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotComboTyping,
                         ::testing::Values(SlotTypingCase{"Overalls", 1}, SlotTypingCase{"Kung Fu Suit", 2},
                                           SlotTypingCase{"Equipped", -1}, SlotTypingCase{"nothing", -1},
                                           SlotTypingCase{"Over", -1}));

TEST(SlotComboTest, HoldsItsTableInOrderAndOpensWithoutSelection) {
    Host<SlotCombo> host{std::span<const std::string_view>(kItems)};
    ASSERT_TRUE(host.ready);
    ASSERT_EQ(host.control->count(), static_cast<int>(kItems.size()));
    for (int i = 0; i < host.control->count(); ++i)
        EXPECT_EQ(host.control->itemText(i).toStdString(), kItems[static_cast<std::size_t>(i)]);
    // A plain QComboBox makes the first entry added to it current. This one must open with none,
    // so that an untouched list is not taken for its entry 0.
    EXPECT_EQ(host.control->currentIndex(), -1);
    EXPECT_TRUE(host.control->currentText().isEmpty());
}

TEST(SlotComboTest, SlotListsRoundTrip) {
    Host<SlotCombo> host{std::span<const std::string_view>(kItems)};
    ASSERT_TRUE(host.ready);
    // The first list has position 4, whose text also stands at 2. It has to come back as 4, so the
    // position cannot be worked out again from the text.
    const SlotList lists[] = {{4, "Kung Fu Suit"}, {0, "Nothing"}, {std::nullopt, "Equipped"}, {std::nullopt, ""},
                              {std::nullopt, "anything"}};
    for (const SlotList& slot : lists) {
        // One control takes all the lists in turn, so each call also has to clear what the one
        // before it left, the selection included.
        host.control->SetSlot(slot);
        EXPECT_EQ(host.control->Slot(), slot) << slot.text;
    }
    // A position outside the table shows as no selection with its text.
    host.control->SetSlot({7, "Equipped"});
    // The table has five entries, so 7 is outside it. The extra parentheses keep the comma inside
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(host.control->Slot(), (SlotList{std::nullopt, "Equipped"}));
}

TEST(SlotComboTest, TheWheelStepsOnlyThroughTheFocusedList) {
    Host<SlotCombo> host{std::span<const std::string_view>(kItems)};
    ASSERT_TRUE(host.ready);
    SlotCombo* list = host.control;
    list->SetSlot({2, {}});
    // Sends wheel turns straight to the list. Qt reports one notch as 120; a positive count turns
    // away from the user and moves up the list, to a lower index.
    auto turn = [list](int notches) {
        const QPointF at = list->rect().center();
        QWheelEvent wheel(at, list->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
    };
    host.other->setFocus();
    // The steps add up to one notch and not to zero, and the index is checked after each, so turns
    // that cancel out cannot hide a change.
    for (const int notches : {-1, 1, 1}) {
        turn(notches);
        EXPECT_EQ(list->currentIndex(), 2);
        EXPECT_EQ(list->currentText(), QStringLiteral("Kung Fu Suit"));
    }
    // A real wheel gives the focus to a control whose policy asks for it,
    // before the control sees the turn; the list's does not.
    EXPECT_NE(list->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
    EXPECT_TRUE(host.other->hasFocus());

    list->setFocus();
    // One notch towards the user goes from 2 to 3, and the two notches back end at 1. The text has
    // to move along with the index.
    turn(-1);
    EXPECT_EQ(list->currentIndex(), 3);
    turn(1);
    turn(1);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(list->currentText(), QStringLiteral("Overalls"));
}

// ---- PushCheck ------------------------------------------------------------

TEST(PushCheckTest, ClicksAndTheSpaceBarToggleBetweenZeroAndOne) {
    Host<PushCheck> host;
    ASSERT_TRUE(host.ready);
    host.control->setText(QStringLiteral("Sword"));
    // mouseClick() without a position aims at the centre of the control, so the button gets a
    // definite size to be hit in.
    host.control->setMinimumSize(100, 25);
    EXPECT_EQ(host.control->Value(), 0);
    QTest::mouseClick(host.control, Qt::LeftButton);
    EXPECT_EQ(host.control->Value(), 1);
    // The key goes to the control directly; a second toggle has to lead back to 0 and not on to a
    // third state.
    QTest::keyClick(host.control, Qt::Key_Space);
    EXPECT_EQ(host.control->Value(), 0);
    host.control->SetValue(1);
    EXPECT_TRUE(host.control->isChecked());
    host.control->SetValue(2);  // only 1 counts as checked
    // The box was checked just before, so this also shows that a value other than 1 clears it.
    EXPECT_EQ(host.control->Value(), 0);
}

TEST(PushCheckTest, ACheckedButtonIsDrawnPressed) {
    Host<PushCheck> host;
    ASSERT_TRUE(host.ready);
    host.control->setText(QStringLiteral("Bow"));
    host.control->SetColours(QColor(0x8B5A89), QColor(0xCB86D5));
    host.control->setMinimumSize(100, 25);
    // Takes the focus away before the first picture, so that a focus mark cannot account for the
    // difference between the two.
    host.other->setFocus();
    // grab() draws the control into a picture of its own. Text, colours and size stay the same for
    // both, so the checked state is what tells them apart.
    const QImage up = host.control->grab().toImage();
    host.control->SetValue(1);
    const QImage down = host.control->grab().toImage();
    EXPECT_NE(up, down);
    // The top-left edge turns from light to dark.
    EXPECT_GT(up.pixelColor(0, 0).lightness(), down.pixelColor(0, 0).lightness());
}

}  // namespace
}  // namespace vantrel
