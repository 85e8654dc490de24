// The tab strip: Click after every change of the selected tab, KeyDown
// with Qt's key and modifiers, nothing of its own on Ctrl+Tab, and the
// wheel only while it has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <ostream>

#include "TabStrip.h"

namespace vantrel {
namespace {

// Puts a six-tab strip and a text box into one shown, active window, with the focus on the strip
// at the start of each test. Tab indices given to and read from the strip count from 1.
class TabStripTest : public ::testing::Test {
protected:
    // The window has to be active before the focus is set, since a widget in an inactive window
    // does not report hasFocus(). A fatal assertion here keeps the test body from running.
    void SetUp() override {
        strip_ = new TabStrip(&window_);
        strip_->setGeometry(8, 8, 289, 345);
        for (const char* caption : {"Misc. 1", "Misc. 2", "Misc. 3", "Hero", "Girl", "Sprite"})
            strip_->AddTab(QString::fromUtf8(caption));
        // Created after the strip, so it follows it in the window's focus chain; the plain Tab
        // test relies on that order. It starts at y 360, below the strip's bottom edge at 8 + 345
        // = 353.
        box_ = new QLineEdit(&window_);
        box_->setGeometry(8, 360, 100, 20);
        window_.resize(305, 390);
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        strip_->setFocus();
        ASSERT_TRUE(strip_->hasFocus());
    }

    // Takes the strip's index, from 1, while QTabBar counts from 0: ClickTab(5) clicks the centre
    // of tabRect(4). The assertion leaves only this helper, not the calling test.
    void ClickTab(int index) {
        auto* bar = strip_->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index - 1).center());
    }

    // Owns the strip and the box as their parent, so the two plain pointers below are not deleted
    // by the fixture.
    QWidget window_;
    TabStrip* strip_ = nullptr;
    QLineEdit* box_ = nullptr;
};

TEST_F(TabStripTest, StartsOnTheFirstOfItsTabs) {
    EXPECT_EQ(strip_->Tabs(), 6);
    EXPECT_EQ(strip_->SelectedIndex(), 1);
    EXPECT_EQ(strip_->TabCaption(4), QStringLiteral("Hero"));
}

TEST_F(TabStripTest, ClickFollowsEveryChangeHoweverMade) {
    QSignalSpy clicks(strip_, &TabStrip::Click);
    strip_->SetSelectedIndex(3);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(strip_->SelectedIndex(), 3);

    strip_->SetSelectedIndex(3);  // no change, no Click
    EXPECT_EQ(clicks.count(), 1);

    ClickTab(5);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(strip_->SelectedIndex(), 5);
    EXPECT_TRUE(strip_->hasFocus());  // the strip, not its tabs, holds the focus

    QTest::keyClick(strip_, Qt::Key_Right);
    EXPECT_EQ(strip_->SelectedIndex(), 6);
    EXPECT_EQ(clicks.count(), 3);
    QTest::keyClick(strip_, Qt::Key_Right);  // the last tab stays
    EXPECT_EQ(strip_->SelectedIndex(), 6);
    EXPECT_EQ(clicks.count(), 3);
    QTest::keyClick(strip_, Qt::Key_Left);
    EXPECT_EQ(strip_->SelectedIndex(), 5);
    EXPECT_EQ(clicks.count(), 4);
}

// The slot runs inside the signal, so it reads the index as a Click handler finds it. 0 is no
// valid index and would show that no Click came; 1 would show a Click sent too early.
TEST_F(TabStripTest, ClickComesAfterTheSelectionChanged) {
    int seen = 0;
    QObject::connect(strip_, &TabStrip::Click, strip_, [&] { seen = strip_->SelectedIndex(); });
    strip_->SetSelectedIndex(4);
    EXPECT_EQ(seen, 4);
}

// 0 and 7 lie just outside the range 1 to 6. Clamping 7 to the last tab would fail here too, as
// the index must stay 1.
TEST_F(TabStripTest, OutOfRangeSelectionsAreIgnored) {
    QSignalSpy clicks(strip_, &TabStrip::Click);
    strip_->SetSelectedIndex(0);
    strip_->SetSelectedIndex(7);
    EXPECT_EQ(strip_->SelectedIndex(), 1);
    EXPECT_EQ(clicks.count(), 0);
}

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Hex sticks to a stream, so std::dec sets it back for whatever is printed next.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << "Qt key 0x" << std::hex << c.key << " modifiers 0x" << c.modifiers.toInt() << std::dec;
}

// TabStripTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TabStripKeys : public TabStripTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TabStripKeys, KeyDownGivesTheQtKeyAndModifiers) {
    const KeyCase& c = GetParam();
    QSignalSpy keys(strip_, &TabStrip::KeyDown);
    QTest::keyPress(strip_, c.key, c.modifiers);
    // Modifier keys are pressed first and come as key downs of their own.
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.last()[0].value<Qt::Key>(), c.key);
    EXPECT_EQ(keys.last()[1].value<Qt::KeyboardModifiers>(), c.modifiers);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TabStripKeys,
    ::testing::Values(KeyCase{Qt::Key_Tab, Qt::NoModifier}, KeyCase{Qt::Key_Tab, Qt::ControlModifier},
                      KeyCase{Qt::Key_Backtab, Qt::ShiftModifier},
                      KeyCase{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                      KeyCase{Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier},
                      KeyCase{Qt::Key_Left, Qt::NoModifier}, KeyCase{Qt::Key_Right, Qt::ShiftModifier},
                      KeyCase{Qt::Key_A, Qt::NoModifier}, KeyCase{Qt::Key_7, Qt::KeypadModifier},
                      KeyCase{Qt::Key_F1, Qt::NoModifier}, KeyCase{Qt::Key_Escape, Qt::NoModifier}));

TEST_F(TabStripTest, CtrlTabAndCtrlShiftTabChangeNothingByThemselves) {
    // Selected before the spies exist, so this change is not counted. Tab 2 has a neighbour on
    // both sides, so a step either way would be possible.
    strip_->SetSelectedIndex(2);
    QSignalSpy clicks(strip_, &TabStrip::Click);
    QSignalSpy keys(strip_, &TabStrip::KeyDown);
    QTest::keyClick(strip_, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(strip_, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // The modifier keys come as key downs of their own.
    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> tabs;
    for (const QList<QVariant>& key : keys) {
        const auto code = key[0].value<Qt::Key>();
        if (code == Qt::Key_Tab || code == Qt::Key_Backtab) tabs.append({code, key[1].value<Qt::KeyboardModifiers>()});
    }
    EXPECT_EQ(tabs, (QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                        {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}}));
    // The index alone would not do: stepping to 3 and back to 2 ends where it began, but would
    // give two Clicks.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(strip_->SelectedIndex(), 2);
    EXPECT_TRUE(strip_->hasFocus());
}

// A wheel turned over the tabs: nothing while the focus is elsewhere, the
// neighbouring tab while the strip has it.
TEST_F(TabStripTest, TheWheelStepsThroughTheTabsOnlyWhileTheStripHasTheFocus) {
    auto* bar = strip_->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    strip_->SetSelectedIndex(3);
    QSignalSpy clicks(strip_, &TabStrip::Click);
    // One notch is 120 units of angle; a negative turn goes to the next tab, a positive one to the
    // previous. The event goes to the inner tab bar, as it would with the pointer over the tabs,
    // and tabRect(2) is the strip's tab 3.
    auto turn = [bar](int notches) {
        const QPointF at = bar->tabRect(2).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
    };
    box_->setFocus();
    ASSERT_TRUE(box_->hasFocus());
    // Tab 3 has neighbours both ways, so a turn that got through in either direction would show at
    // once.
    for (const int notches : {-1, 1, 1}) {
        turn(notches);
        EXPECT_EQ(strip_->SelectedIndex(), 3);
    }
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(box_->hasFocus());

    strip_->setFocus();
    turn(-1);
    EXPECT_EQ(strip_->SelectedIndex(), 4);
    turn(1);
    EXPECT_EQ(strip_->SelectedIndex(), 3);
    // The spy has run since before the unfocused turns, so the two Clicks are those of 3 to 4 and
    // 4 to 3.
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(TabStripTest, PlainTabReportsTheKeyAndMovesTheFocusOn) {
    QSignalSpy keys(strip_, &TabStrip::KeyDown);
    QTest::keyClick(strip_, Qt::Key_Tab);
    // keyClick presses and releases, so a count of 1 also shows that the release is not reported
    // as a key down.
    EXPECT_EQ(keys.count(), 1);
    EXPECT_TRUE(box_->hasFocus());
    EXPECT_EQ(strip_->SelectedIndex(), 1);
}

}  // namespace
}  // namespace vantrel
