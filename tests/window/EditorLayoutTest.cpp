// The main window as laid out: places and sizes in twips, the opening
// state, the Tab key's round, captions, tool tips, and the binding of the
// controls to the editor fields.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Controls.h"
#include "FontFamily.h"
#include "TabStrip.h"
#include "frmEditor.h"

namespace vantrel {
namespace {

// Compares a live frmEditor with tables of expected values, looking controls up by object names
// such as "chkMana(3)", which Name builds from a run and an index. The fixture tests each start
// with a newly opened, active window, while the start-up test opens windows of its own, because it
// is about the moments before the event loop has run. The Intended functions return plain tables,
// which the tests walk row by row, so a change of layout or focus order is made in a table and not
// in a test body. Distinct fills an EditorFields with telling values, which the binding tests send
// through ShowFields and then read back, first through Fields and then from the widgets
// themselves.
QString Name(const std::string& name, int index) { return QStringLiteral("%1(%2)").arg(QString::fromStdString(name)).arg(index); }

// Layout units: twips, 15 to a pixel.
int Px(int twips) { return twips / 15; }

// GoogleTest makes a new fixture object for each TEST_F, so the window is new each time, and
// focus, text and checks set by one test cannot reach the next.
class EditorTest : public ::testing::Test {
protected:
    // The window must be active before a test body runs, because QApplication::focusWidget() and
    // the key tests depend on it. A failed ASSERT here makes GoogleTest skip the body, so tests
    // may use window_ without checking it.
    void SetUp() override {
        window_ = std::make_unique<frmEditor>();
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // A missing control, or one of another type than T, is recorded as a failure but does not stop
    // the test, since ASSERT cannot be used in a function that returns a value. Callers that go on
    // to use the pointer check it for null first.
    template <class T = QWidget>
    T* Get(const QString& name) const {
        T* widget = window_->control<T>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Filled in SetUp, not in a constructor, so the ASSERT there can stop the test. The window is
    // destroyed along with the fixture.
    std::unique_ptr<frmEditor> window_;
};

// ---- Places and sizes ----------------------------------------------------

struct PlaceCase {
    // The full object name, index included, exactly as Get looks it up.
    std::string name;
    std::string container;  // empty: the window's client area
    // Twips, measured from the top left corner of the container and not of the window.
    int left, top, width, height;
};

// Single controls are listed by hand, and the regular runs are worked out from their spacing. The
// values are multiples of 15, so Px divides them without a remainder.
std::vector<PlaceCase> IntendedPlaces() {
    std::vector<PlaceCase> places{
        {"tbsOptions", "", 120, 120, 4335, 5175},
        {"picOptions(0)", "", 240, 600, 4095, 4575},
        {"picOptions(1)", "", 240, 480, 4095, 4575},
        {"picOptions(2)", "", 240, 480, 4095, 4665},
        {"picOptions(3)", "", 240, 600, 4095, 4575},
        {"picOptions(4)", "", 240, 600, 4095, 4575},
        {"picOptions(5)", "", 240, 600, 4095, 4575},
        {"fraMana", "picOptions(0)", 120, 120, 1815, 4335},
        {"fraWeapons", "picOptions(0)", 2160, 120, 1815, 4335},
        {"fraArmor", "picOptions(1)", 120, 120, 1815, 4335},
        {"fraHelmet", "picOptions(1)", 2160, 120, 1815, 4335},
        {"fraItem", "picOptions(2)", 120, 120, 1815, 1575},
        {"chkItemRing", "picOptions(2)", 120, 1800, 1815, 375},
        {"chkMoney", "picOptions(2)", 120, 2400, 1815, 615},
        {"fraAcc", "picOptions(2)", 2160, 120, 1815, 4335},
        {"imgEditor", "picOptions(3)", 3120, 2760, 735, 855},
        {"chkMagic(0)", "picOptions(4)", 2280, 1200, 1575, 255},
        {"chkMagic(1)", "picOptions(5)", 2280, 1200, 1575, 255},
    };
    // Eight boxes at a pitch of 480 twips: the last, k = 7, starts at 360 + 3360 = 3720 and ends
    // at 4095, inside the frame's height of 4335.
    for (int k = 0; k < 8; ++k) {
        places.push_back({Name("chkMana", k).toStdString(), "fraMana", 120, 360 + 480 * k, 1575, 375});
        places.push_back({Name("chkWep", k).toStdString(), "fraWeapons", 120, 360 + 480 * k, 1575, 375});
    }
    // Eleven lists at a pitch of 360 twips: k = 10 starts at 240 + 3600 = 3840 and ends at 4155,
    // again inside 4335.
    for (int k = 0; k < 11; ++k) {
        places.push_back({Name("cboArmor", k).toStdString(), "fraArmor", 120, 240 + 360 * k, 1575, 315});
        places.push_back({Name("cboHelmet", k).toStdString(), "fraHelmet", 120, 240 + 360 * k, 1575, 315});
        places.push_back({Name("cboAcc", k).toStdString(), "fraAcc", 120, 240 + 360 * k, 1575, 315});
    }
    // The ring buttons stand in rows of four, three and four. The middle row is set in by 120
    // twips, so button 4 starts at 360 where button 0 starts at 240. Both arrays are indexed by
    // the button's number and must stay the same length.
    const int ringLeft[] = {240, 600, 960, 1320, 360, 720, 1080, 240, 600, 960, 1320};
    const int ringTop[] = {360, 360, 360, 360, 720, 720, 720, 1080, 1080, 1080, 1080};
    for (int k = 0; k < 11; ++k) places.push_back({Name("chkItem", k).toStdString(), "fraItem", ringLeft[k], ringTop[k], 255, 255});
    return places;
}

TEST_F(EditorTest, EveryControlStandsInItsPlace) {
    for (const PlaceCase& c : IntendedPlaces()) {
        SCOPED_TRACE(c.name);
        QWidget* widget = Get(QString::fromStdString(c.name));
        // Get has already recorded the failure, so the loop only moves on to the next row.
        if (!widget) continue;
        // The parent is compared as well as the geometry, because geometry() is relative to the
        // parent: the right numbers under the wrong parent would put the control elsewhere on
        // screen.
        QWidget* container = c.container.empty() ? window_->centralWidget() : Get(QString::fromStdString(c.container));
        EXPECT_EQ(widget->parentWidget(), container);
        EXPECT_EQ(widget->geometry(), QRect(Px(c.left), Px(c.top), Px(c.width), Px(c.height)));
    }
}

// Character pages: label and text boxes of each row.
struct RowCase {
    // Index into picOptions, counted from 0, so page 3 is the fourth tab.
    int page;
    // Index of the label within the lblEditor run, which goes through all three character pages.
    int label;
    std::string caption;
    int labelLeft, labelTop;
    std::vector<std::string> boxes;  // one, or current and maximum
    // Runs parallel to boxes: entry b is the left edge of boxes[b], so both need the same length.
    std::vector<int> boxLefts;
    int boxTop;
    int boxWidth;
};

// The first character's twelve rows are written out, and the thirteen shared rows are then
// expanded once for each of the other two. That makes 12 + 2 * 13 = 38 rows, which use the label
// indices 0 to 37 once each.
std::vector<RowCase> IntendedRows() {
    std::vector<RowCase> rows{
        {3, 0, "Level:", 240, 240, {"txtLevel(0)"}, {840}, 240, 375},
        {3, 1, "HP:", 2040, 240, {"txtHPL(0)", "txtHPR(0)"}, {2640, 3240}, 240, 495},
        {3, 2, "Strength:", 240, 840, {"txtStr(0)"}, {1320}, 840, 615},
        {3, 3, "Agility:", 240, 1200, {"txtAgi(0)"}, {1320}, 1200, 615},
        {3, 4, "Constitution:", 240, 1920, {"txtCon(0)"}, {1320}, 1920, 615},
        {3, 5, "Intelligence:", 240, 2280, {"txtInt(0)"}, {1320}, 2280, 615},
        {3, 6, "Wisdom:", 240, 2880, {"txtWis(0)"}, {1320}, 2880, 615},
        {3, 7, "Hit%:", 240, 3240, {"txtHit(0)"}, {1320}, 3240, 615},
        {3, 8, "Attack:", 2160, 840, {"txtAtt(0)"}, {3240}, 840, 615},
        {3, 9, "Evade%:", 2160, 1200, {"txtEva(0)"}, {3240}, 1200, 615},
        {3, 10, "Defense:", 2160, 1920, {"txtDef(0)"}, {3240}, 1920, 615},
        {3, 11, "Magic Def.:", 2160, 2280, {"txtMag(0)"}, {3240}, 2280, 615},
    };
    // Girl and Sprite: one layout; label indices and MP indices differ.
    struct Shared {
        std::string caption;
        int labelLeft, labelTop;
        // Names without an index here; the index is added when the row is expanded for a
        // character.
        std::vector<std::string> boxes;
        std::vector<int> boxLefts;
        int boxTop, boxWidth;
        // Girl's labels lie in 12 to 24 and Sprite's in 25 to 37, in different orders, so neither
        // can be worked out from the other by a fixed offset.
        int girlLabel, spriteLabel;
    };
    const Shared shared[] = {
        {"Level:", 240, 240, {"txtLevel"}, {840}, 240, 375, 23, 26},
        {"HP:", 2160, 240, {"txtHPL", "txtHPR"}, {2760, 3360}, 240, 495, 22, 27},
        {"MP:", 2160, 600, {"txtMPL", "txtMPR"}, {2760, 3360}, 600, 495, 24, 25},
        {"Strength:", 240, 840, {"txtStr"}, {1320}, 840, 615, 21, 28},
        {"Agility:", 240, 1200, {"txtAgi"}, {1320}, 1200, 615, 20, 29},
        {"Constitution:", 240, 1920, {"txtCon"}, {1320}, 1920, 615, 19, 30},
        {"Intelligence:", 240, 2280, {"txtInt"}, {1320}, 2280, 615, 18, 31},
        {"Wisdom:", 240, 2880, {"txtWis"}, {1320}, 2880, 615, 17, 32},
        {"Hit%:", 240, 3240, {"txtHit"}, {1320}, 3240, 615, 16, 33},
        {"Attack:", 2160, 1800, {"txtAtt"}, {3240}, 1800, 615, 15, 34},
        {"Evade%:", 2160, 2160, {"txtEva"}, {3240}, 2160, 615, 14, 35},
        {"Defense:", 2160, 2880, {"txtDef"}, {3240}, 2880, 615, 13, 36},
        {"Magic Def.:", 2160, 3240, {"txtMag"}, {3240}, 3240, 615, 12, 37},
    };
    for (const Shared& s : shared) {
        for (int who = 0; who < 2; ++who) {  // 0 Girl, 1 Sprite
            // The MP boxes exist for two characters only, so their index starts at Girl, while the
            // other boxes have Hero at 0. For Girl (who = 0) "txtMPL" becomes "txtMPL(0)" but
            // "txtStr" becomes "txtStr(1)"; for Sprite they become "txtMPL(1)" and "txtStr(2)".
            const bool mp = s.boxes.front() == "txtMPL";
            const int index = mp ? who : who + 1;
            std::vector<std::string> boxes;
            for (const std::string& box : s.boxes) boxes.push_back(Name(box, index).toStdString());
            // Girl's page is picOptions(4) and Sprite's is picOptions(5), hence 4 + who.
            rows.push_back({4 + who, who == 0 ? s.girlLabel : s.spriteLabel, s.caption, s.labelLeft, s.labelTop, boxes,
                            s.boxLefts, s.boxTop, s.boxWidth});
        }
    }
    return rows;
}

TEST_F(EditorTest, CharacterPagesShowALabelBeforeEachValue) {
    for (const RowCase& row : IntendedRows()) {
        SCOPED_TRACE(row.caption + " on page " + std::to_string(row.page));
        QWidget* page = window_->picOptions(row.page);
        auto* label = Get<QLabel>(Name("lblEditor", row.label));
        if (!label) continue;
        EXPECT_EQ(label->parentWidget(), page);
        EXPECT_EQ(label->text().toStdString(), row.caption);
        EXPECT_EQ(label->pos(), QPoint(Px(row.labelLeft), Px(row.labelTop)));
        // One line, sized to the caption, and clear of its text box.
        EXPECT_EQ(label->size(), label->sizeHint());
        // A caption wrapped onto a second line would be at least two font heights tall, so staying
        // below that proves a single line.
        EXPECT_LT(label->height(), 2 * label->fontMetrics().height());
        // right() is the label's last pixel column, left + width - 1. For "Level:" it may not go
        // beyond Px(840) = 56, where the text box starts.
        EXPECT_LE(label->geometry().right(), Px(row.boxLefts.front()));

        for (std::size_t b = 0; b < row.boxes.size(); ++b) {
            auto* box = Get<QLineEdit>(QString::fromStdString(row.boxes[b]));
            if (!box) continue;
            EXPECT_EQ(box->parentWidget(), page) << row.boxes[b];
            // The boxes differ in width but share one height, 285 twips or 19 pixels, so the row
            // tables do not carry it.
            EXPECT_EQ(box->geometry(), QRect(Px(row.boxLefts[b]), Px(row.boxTop), Px(row.boxWidth), Px(285))) << row.boxes[b];
        }
        // In a row with two boxes the label belongs to the first, the one for the current value.
        EXPECT_EQ(label->buddy(), Get(QString::fromStdString(row.boxes.front())));
    }
}

TEST_F(EditorTest, WindowHasItsClientAreaTitleAndBorder) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Vantrel"));
    // 4575 by 5415 twips come to 305 by 361 pixels, counted without the menu bar and the window
    // frame.
    EXPECT_EQ(window_->centralWidget()->size(), QSize(Px(4575), Px(5415)));
    // bottom() is the last pixel row inside the menu bar, so the client area has to start one row
    // further down, with nothing in between.
    EXPECT_EQ(window_->centralWidget()->geometry().top(), window_->menuBar()->geometry().bottom() + 1);
    // Fixed size: no resizing, no maximize box, but a minimize box.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    // Equal limits alone would not show that the window really has that size, so the current size
    // is compared too.
    EXPECT_EQ(window_->size(), window_->minimumSize());
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window_->windowIcon().isNull());
}

TEST_F(EditorTest, WindowOpensCentredOnItsScreen) {
    const QPoint centre = window_->screen()->availableGeometry().center();
    const QPoint own = window_->frameGeometry().center();
    // Centres are whole pixels, so odd widths and heights are rounded. Two pixels in all, across
    // and down together, are let through for that.
    EXPECT_LE((own - centre).manhattanLength(), 2);
}

TEST_F(EditorTest, MenusHoldTheirItems) {
    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const Item file[] = {{"mnuFileOpen", "&Open", "Ctrl+O"}, {"mnuFileSave", "&Save", "Ctrl+S"}, {"", "", ""}, {"mnuFileExit", "&Exit", ""}};
    const Item help[] = {{"mnuFileHelp", "&Help", ""}, {"", "", ""}, {"mnuFileAbout", "&About", ""}};
    // The menu bar's actions stand for the menus themselves. The count is asserted because the
    // lines below index into the list.
    const QList<QAction*> menus = window_->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Help"));
    // The lambda must return void for ASSERT to compile, and a failed ASSERT leaves only the
    // lambda: the other menu is still checked.
    auto check = [](QMenu* menu, std::span<const Item> items) {
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            QAction* action = actions[static_cast<qsizetype>(i)];
            // Looks at the first character of the name: an entry that has none stands for a
            // separator, which has no name, caption or shortcut to compare.
            if (!*items[i].name) {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->objectName().toStdString(), items[i].name);
            EXPECT_EQ(action->text().toStdString(), items[i].caption);
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(items[i].shortcut)));
            EXPECT_TRUE(action->isEnabled() && action->isVisible());
        }
    };
    check(menus[0]->menu(), file);
    check(menus[1]->menu(), help);
    // The named accessors must lead to actions of the same name, since a caller using one does not
    // go through the menu lists walked above.
    EXPECT_EQ(window_->mnuFileOpen()->objectName(), QStringLiteral("mnuFileOpen"));
    EXPECT_EQ(window_->mnuFileAbout()->objectName(), QStringLiteral("mnuFileAbout"));
}

// ---- Opening state ------------------------------------------------------

TEST_F(EditorTest, OpensEmptyOnTheFirstTabWithEveryPageInPlace) {
    // As the user finds it: the event loop has run since the first frame.
    QCoreApplication::processEvents();
    for (QLineEdit* box : window_->findChildren<TextBox*>()) EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    for (QComboBox* list : window_->findChildren<SlotCombo*>()) {
        // -1 is Qt's index for no selection. It is not the same as entry 0, which in some of these
        // lists is the item "Nothing".
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
        EXPECT_TRUE(list->currentText().isEmpty()) << list->objectName().toStdString();
    }
    // Plain push buttons and tool buttons are QAbstractButtons as well, so those that cannot be
    // checked are passed over.
    for (QAbstractButton* box : window_->findChildren<QAbstractButton*>())
        if (box->isCheckable()) { EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString(); }
    // 43 is 13 values for three characters plus current and maximum MP for two: 39 + 4. The 33
    // lists are three runs of eleven.
    EXPECT_EQ(window_->findChildren<TextBox*>().size(), 43);
    EXPECT_EQ(window_->findChildren<SlotCombo*>().size(), 33);

    EXPECT_EQ(window_->tbsOptions()->Tabs(), 6);
    // The strip counts its tabs from 1, whereas picOptions counts from 0, so tab 1 goes with
    // picOptions(0).
    EXPECT_EQ(window_->tbsOptions()->SelectedIndex(), 1);
    EXPECT_TRUE(window_->tbsOptions()->hasFocus());
    EXPECT_TRUE(window_->OSdlg().FileName().empty());
    // Only the start of the filter is fixed, which leaves room for further entries after it.
    EXPECT_TRUE(window_->OSdlg().Filter().startsWith(QStringLiteral("Zsnes Save State|*.zs*|")));

    QWidget* client = window_->centralWidget();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(window_->picOptions(i)->isEnabled()) << i;
        EXPECT_EQ(window_->picOptions(i)->x(), Px(240)) << i;
    }
    // "Misc. 1" uppermost: what lies at the middle of the pages is its.
    const QPoint middle = window_->picOptions(0)->geometry().center();
    // childAt gives the deepest visible child at the point, which may be a control on the page and
    // not the page itself, so the check below accepts descendants too.
    QWidget* top = client->childAt(middle);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top == window_->picOptions(0) || window_->picOptions(0)->isAncestorOf(top));
    // The strip lies beneath all of them.
    const QObjectList& stack = client->children();
    for (int i = 0; i < 6; ++i)
        EXPECT_LT(stack.indexOf(window_->tbsOptions()), stack.indexOf(window_->picOptions(i))) << i;
}

// The pages after the first are built once the first frame is out; input
// arriving sooner builds them first, so it always finds every control.
TEST(EditorStartTest, EveryControlExistsBeforeInputReachesTheWindow) {
    // Counts by type over the whole widget tree. The sum fits only while no control answers to two
    // of the four types; a PushCheck made into a QCheckBox would be counted twice.
    const auto controls = [](const frmEditor& window) {
        return window.findChildren<TextBox*>().size() + window.findChildren<SlotCombo*>().size() +
               window.findChildren<PushCheck*>().size() + window.findChildren<QCheckBox*>().size();
    };
    // The PushCheck part is 16 mana and weapon boxes, 11 ring buttons, and chkMoney and
    // chkItemRing; the last 2 are the chkMagic boxes. In all 43 + 33 + 29 + 2 = 107.
    constexpr qsizetype kControls = 43 + 33 + (16 + 11 + 2) + 2;
    {
        frmEditor window;
        window.show();
        // No input is sent in this block. qWaitFor keeps the event loop running until the count is
        // reached or its time runs out, so the pages have to get built by themselves.
        EXPECT_TRUE(QTest::qWaitFor([&] { return controls(window) == kControls; }));
    }
    {
        frmEditor window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A Shift+Tab straight away goes round to the last control of all.
        QTest::keyClick(window.tbsOptions(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(controls(window), kControls);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // The last stop in the focus order lies on the third page, so the key can only land there
        // if the later pages and their tab order exist by then.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("chkItemRing"));
    }
    {
        frmEditor window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A click on the first page, which is there from the start.
        auto* mana = window.findChild<PushCheck*>(QStringLiteral("chkMana(0)"));
        ASSERT_NE(mana, nullptr);
        QTest::mouseClick(mana, Qt::LeftButton);
        EXPECT_EQ(controls(window), kControls);
        // Building the other pages in the middle of a click must not swallow it: the box that was
        // pressed still has to end up checked.
        EXPECT_TRUE(mana->isChecked());
    }
}

// Every control is in the tree screen readers walk, under its page.
TEST_F(EditorTest, TheAccessibleTreeHoldsEveryControl) {
    QCoreApplication::processEvents();
    QSet<QObject*> reachable;
    // A depth-first walk with its own stack: a node is taken off the end, its object is noted, and
    // its children are pushed for later.
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(window_.get())};
    while (!pending.empty()) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        // child() may return null for a place without an interface, and such entries are dropped
        // here and not at each push.
        if (!node) continue;
        reachable.insert(node->object());
        for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    }
    QList<QWidget*> controls;
    for (QWidget* control : window_->findChildren<TextBox*>()) controls << control;
    for (QWidget* control : window_->findChildren<SlotCombo*>()) controls << control;
    for (QWidget* control : window_->findChildren<PushCheck*>()) controls << control;
    for (QWidget* control : window_->findChildren<QCheckBox*>()) controls << control;
    // Checked first, since a list that came out short would let the loop below pass without having
    // looked at everything.
    ASSERT_EQ(controls.size(), 43 + 33 + 29 + 2);
    for (QWidget* control : controls) {
        EXPECT_TRUE(reachable.contains(control)) << control->objectName().toStdString();
        // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also
        // depend on its ancestors.
        EXPECT_FALSE(control->isHidden()) << control->objectName().toStdString();
    }
}

TEST_F(EditorTest, TabsCarryThePageCaptions) {
    const char* captions[] = {"Misc. 1", "Misc. 2", "Misc. 3", "Hero", "Girl", "Sprite"};
    // TabCaption counts from 1 and the array from 0, hence t - 1.
    for (int t = 1; t <= 6; ++t) EXPECT_EQ(window_->tbsOptions()->TabCaption(t).toStdString(), captions[t - 1]);
}

// ---- Focus --------------------------------------------------------------

std::vector<std::string> IntendedFocusOrder() {
    std::vector<std::string> order{"tbsOptions", "picOptions(0)"};
    // Adds one run in index order: run("chkMana", 8) gives chkMana(0) to chkMana(7).
    auto run = [&order](const char* name, int count) {
        for (int k = 0; k < count; ++k) order.push_back(Name(name, k).toStdString());
    };
    // The other way about: many names with one index, which is how a character's boxes follow each
    // other.
    auto each = [&order](std::initializer_list<const char*> names, int index) {
        for (const char* name : names) order.push_back(Name(name, index).toStdString());
    };
    run("chkMana", 8);
    run("chkWep", 8);
    order.push_back("picOptions(1)");
    run("cboArmor", 11);
    run("cboHelmet", 11);
    order.push_back("picOptions(2)");
    run("cboAcc", 11);
    order.push_back("chkMoney");
    order.push_back("picOptions(3)");
    each({"txtLevel", "txtHPL", "txtHPR", "txtStr", "txtAgi", "txtCon", "txtInt", "txtWis", "txtHit", "txtAtt", "txtEva",
          "txtDef", "txtMag"},
         0);
    order.push_back("picOptions(4)");
    // This page is walked backwards, from txtMag(1) up to txtLevel(1), with maximum before current
    // for both HP and MP. The order is intended, so do not sort it to match the other two
    // characters.
    each({"txtMag", "txtDef", "txtEva", "txtAtt", "txtHit", "txtWis", "txtInt", "txtCon", "txtAgi", "txtStr", "txtHPR",
          "txtHPL", "txtLevel"},
         1);
    each({"txtMPR", "txtMPL"}, 0);
    order.push_back("picOptions(5)");
    each({"txtMPL", "txtMPR"}, 1);
    each({"txtLevel", "txtHPL", "txtHPR", "txtStr", "txtAgi", "txtCon", "txtInt", "txtWis", "txtHit", "txtAtt", "txtEva",
          "txtDef", "txtMag"},
         2);
    // These three come after all the pages although they stand on pages 4, 5 and 2, so the focus
    // order does not simply follow the parents.
    order.insert(order.end(), {"chkMagic(0)", "chkMagic(1)", "chkItemRing"});
    return order;
}

TEST_F(EditorTest, TabKeyWalksTheIntendedOrderAndComesBackToTheStrip) {
    const std::vector<std::string> expected = IntendedFocusOrder();
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The focus is read afresh on each pass, because the key has to go to whatever widget the
        // last Tab reached.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        seen.push_back(focus->objectName().toStdString());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // The sequences are compared whole, so a failure shows the entire walk. Names are noted before
    // each Tab, which means that one more Tab has been sent than names were needed to reach the
    // last stop, and the focus should be back on the strip.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(QApplication::focusWidget(), window_->tbsOptions());
    // Shift+Tab goes the other way round.
    QTest::keyClick(window_->tbsOptions(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Going backwards from the strip must reach the last stop, which proves that the round is
    // closed in both directions.
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected.back());
}

TEST_F(EditorTest, ItemRingButtonsTakeNeitherClicksNorFocusButOtherBoxesDo) {
    struct Case {
        const char* name;
        bool takesInput;
    };
    const Case cases[] = {{"chkItem(0)", false}, {"chkItem(6)", false}, {"chkItem(10)", false},
                          {"chkMana(0)", true},  {"chkWep(7)", true},   {"chkMoney", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = Get<PushCheck>(QString::fromUtf8(c.name));
        if (!box) continue;
        // The focus is put back on the strip before each click, so finding it on the box
        // afterwards can only be the click's doing.
        window_->tbsOptions()->setFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        // Value() is 0 or 1. The ring buttons stay at 0 because they stand in fraItem, and in Qt a
        // disabled parent disables its children.
        EXPECT_EQ(box->Value(), c.takesInput ? 1 : 0);
        EXPECT_EQ(QApplication::focusWidget() == box, c.takesInput);
    }
}

TEST_F(EditorTest, CheckedItemRingButtonsLookChecked) {
    for (int k : {0, 10}) {
        PushCheck* button = window_->chkItem(k);
        const QImage released = button->grab().toImage();
        // Disabled buttons can still be set from code, which is how the ring shows its state. A
        // style that paints disabled buttons alike in both states would fail the comparison below.
        button->SetValue(1);
        const QImage pressed = button->grab().toImage();
        EXPECT_NE(released, pressed) << k;
    }
}

// ---- Captions, looks and tool tips ----------------------------------------

QString ShownToolTip(QWidget* widget) {
    QToolTip::hideText();
    const QPoint at = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(EditorTest, ToolTipsNameTheRingItemsAndMaxMoney) {
    const char* items[] = {"Candy",        "Chocolate",    "Royal Jam",    "Faerie Walnut", "Medical Herb", "Cup of Wishes",
                           "Barrel",       "Magic Rope",   "Flammie Drum", "Moogle Belt",   "Midge Mallet"};
    for (int k = 0; k < 11; ++k) EXPECT_EQ(ShownToolTip(window_->chkItem(k)).toStdString(), items[k]) << k;
    EXPECT_EQ(ShownToolTip(Get(QStringLiteral("chkMoney"))), QStringLiteral("Max Money"));
}

const QStringList kSansSerifFaces{"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans",
                                 "Helvetica"};

TEST_F(EditorTest, BoxesHaveTheirCaptionsColoursAndFonts) {
    struct Look {
        std::string name;
        std::string caption;
        // Plain RGB without an alpha byte. That is enough, because QColor::fromRgb ignores alpha
        // and gives an opaque colour.
        QRgb face, text;
        qreal points;
    };
    std::vector<Look> looks{{"chkItemRing", "Have All Items", 0x000000, 0xFFFFFF, 8.25},
                            {"chkMoney", "GP", 0x000000, 0xFFFFFF, 24}};
    const char* weapons[] = {"Gloves", "Sword", "Axe", "Spear", "Whip", "Bow", "Boomerang", "Javelin"};
    // Mana captions count from 1 while the boxes count from 0: chkMana(0) reads "Mana Power 1".
    for (int k = 0; k < 8; ++k) {
        looks.push_back({Name("chkMana", k).toStdString(), "Mana Power " + std::to_string(k + 1), 0xBE8954, 0xD5BD91, 8.25});
        looks.push_back({Name("chkWep", k).toStdString(), weapons[k], 0x8B5A89, 0xCB86D5, 8.25});
    }
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        auto* box = Get<PushCheck>(QString::fromStdString(look.name));
        if (!box) continue;
        EXPECT_EQ(box->text().toStdString(), look.caption);
        EXPECT_EQ(box->Face(), QColor::fromRgb(look.face));
        EXPECT_EQ(box->Caption(), QColor::fromRgb(look.text));
        // This is the size asked for, so it has to match exactly. The size the system really found
        // is checked further down, with some play.
        EXPECT_DOUBLE_EQ(box->font().pointSizeF(), look.points);
        // The face drawn: "MS Sans Serif" or one of about its width in its place.
        const QFontInfo face(box->font());
        EXPECT_TRUE(kSansSerifFaces.contains(test::FamilyWithoutFoundry(face.family()))) << face.family().toStdString();
        EXPECT_TRUE(face.bold());
        EXPECT_NEAR(face.pointSizeF(), look.points, 0.5);
        // The face is painted in its colour beside the caption.
        const QImage shown = box->grab().toImage();
        // Four pixels in from the left at half height is past the edge of the box and short of the
        // caption, so the pixel there has the pure face colour.
        EXPECT_EQ(shown.pixelColor(4, shown.height() / 2), QColor::fromRgb(look.face));
    }
    for (int m = 0; m < 2; ++m) {
        auto* magic = Get<QCheckBox>(Name("chkMagic", m));
        if (magic) { EXPECT_EQ(magic->text(), QStringLiteral("Have all Magic")); }
    }
}

TEST_F(EditorTest, FramesCarryTheirCaptionsAndOnlyTheItemRingIsDisabled) {
    const std::pair<const char*, const char*> frames[] = {{"fraMana", "Mana Power (Seed)"}, {"fraWeapons", "Weapons"},
                                                          {"fraArmor", "Armor"},           {"fraHelmet", "Helmet"},
                                                          {"fraItem", "Item Ring"},        {"fraAcc", "Accessories"}};
    for (const auto& [name, caption] : frames) {
        auto* frame = Get<QGroupBox>(QString::fromUtf8(name));
        if (!frame) continue;
        EXPECT_EQ(frame->title().toStdString(), caption);
        // The name is made into a std::string because comparing two char pointers would compare
        // addresses and not text.
        EXPECT_EQ(frame->isEnabled(), std::string(name) != "fraItem") << name;
    }
}

TEST_F(EditorTest, SlotListsHoldTheirItemTablesInOrder) {
    struct Table {
        const char* run;
        int count;
        // Samples of position and text, not the whole table. Together with the count they reveal
        // an entry that is missing, added or moved ahead of them.
        std::vector<std::pair<int, QString>> entries;
    };
    // "Kung Fu Suit" stands at both 2 and 6, so a text does not identify a position, and a
    // selection has to be kept by index. Some accessories are spelled with U+00B4 and others with
    // a plain apostrophe; the comparison is exact, so keep them as they are.
    const Table tables[] = {
        {"cboHelmet", 21, {{0, "Nothing"}, {7, "Golden Tiara"}, {20, "Faerie Helm"}}},
        {"cboArmor", 20, {{0, "Nothing"}, {2, "Kung Fu Suit"}, {6, "Kung Fu Suit"}, {19, "Power Suit"}}},
        {"cboAcc", 21, {{1, "Faerie's Ring"}, {5, QStringLiteral("Wolf\u00B4s Band")}, {18, QStringLiteral("Imp\u00B4s Ring")}, {20, "Wristband"}}},
    };
    for (const Table& table : tables) {
        for (int k = 0; k < 11; ++k) {
            auto* list = Get<QComboBox>(Name(table.run, k));
            if (!list) continue;
            EXPECT_EQ(list->count(), table.count) << table.run;
            for (const auto& [position, text] : table.entries) EXPECT_EQ(list->itemText(position), text) << table.run;
        }
    }
}

TEST_F(EditorTest, FieldsAreNamedForScreenReaders) {
    // The pairs cover both ways of counting: txtHPL(0) is Hero's, but txtMPL(0) is Girl's, as the
    // MP boxes leave Hero out.
    const std::pair<const char*, const char*> names[] = {
        {"txtStr(1)", "Girl Strength"},      {"txtHPL(0)", "Hero Current HP"}, {"txtHPR(2)", "Sprite Maximum HP"},
        {"txtMPL(0)", "Girl Current MP"},    {"txtMPR(1)", "Sprite Maximum MP"}, {"txtLevel(2)", "Sprite Level"},
        {"chkItem(3)", "Faerie Walnut"},
    };
    for (const auto& [control, accessible] : names) {
        QWidget* widget = Get(QString::fromUtf8(control));
        if (widget) { EXPECT_EQ(widget->accessibleName().toStdString(), accessible) << control; }
    }
}

// A screen reader on Linux reads an editable list by the text it shows:
// each of the 33 slot lists is told apart, in the tree screen readers
// walk, by its description and by the name of its text part, which is
// what takes the focus.
TEST_F(EditorTest, EachSlotListIsToldApartInTheAccessibleTree) {
    const std::pair<const char*, const char*> runs[] = {{"cboHelmet", "Helmet"}, {"cboArmor", "Armor"}, {"cboAcc", "Accessories"}};
    for (const auto& [array, caption] : runs)
        for (int k = 0; k < 11; ++k) {
            auto* list = Get<QComboBox>(Name(array, k));
            if (!list) continue;
            // Slots are numbered from 1 for the listener: cboHelmet(0) is "Helmet, slot 1" and
            // cboHelmet(10) is "Helmet, slot 11".
            const std::string expected = std::string(caption) + ", slot " + std::to_string(k + 1);
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
            // lineEdit() is null if a list is not editable. The ASSERT below then stops the test
            // before a null interface is used.
            QAccessibleInterface* text = QAccessible::queryAccessibleInterface(list->lineEdit());
            ASSERT_TRUE(node && text) << expected;
            EXPECT_EQ(node->text(QAccessible::Description).toStdString(), expected);
            EXPECT_EQ(text->text(QAccessible::Name).toStdString(), expected);
        }
}

TEST_F(EditorTest, TypingStopsAtEachBoxsMaximumLength) {
    const std::pair<const char*, int> limits[] = {{"txtLevel", 2}, {"txtHPL", 3}, {"txtHPR", 3}, {"txtStr", 2}, {"txtAgi", 2},
                                                  {"txtCon", 2},   {"txtInt", 2}, {"txtWis", 2}, {"txtHit", 2}, {"txtAtt", 2},
                                                  {"txtEva", 2},   {"txtDef", 3}, {"txtMag", 3}};
    // The box needs the focus and real key presses, because it is the limit on typing that is
    // tested: "98765" leaves "98" with a limit of 2 and "987" with a limit of 3. Longer texts set
    // by ShowFields have to survive, as the binding tests demand.
    auto check = [this](const QString& name, int limit) {
        auto* box = Get<QLineEdit>(name);
        if (!box) return;
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("98765"));
        EXPECT_EQ(box->text(), QStringLiteral("98765").left(limit)) << name.toStdString();
    };
    for (const auto& [field, limit] : limits)
        for (int c = 0; c < 3; ++c) check(Name(field, c), limit);
    // The MP boxes are handled apart, as there are two of each and not three.
    for (const char* field : {"txtMPL", "txtMPR"})
        for (int m = 0; m < 2; ++m) check(Name(field, m), 2);
}

// ---- The mouse wheel --------------------------------------------------------

TEST_F(EditorTest, TheWheelChangesNothingOverControlsWithoutTheFocus) {
    EditorFields fields;
    // Position 5 has neighbours on both sides in all three lists, so a list that did react could
    // move either way.
    for (auto* run : {&fields.cboHelmet, &fields.cboArmor, &fields.cboAcc})
        for (auto& slot : *run) slot = 5;
    window_->ShowFields(fields);
    const EditorFields before = window_->Fields();
    QWidget* focus = Get(QStringLiteral("chkMana(0)"));
    focus->setFocus();
    ASSERT_TRUE(focus->hasFocus());

    // Takes in the inner parts of compound controls as well, such as the text part of a list,
    // where the wheel would really arrive.
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        // One notch up and two down, so that a reaction cannot cancel itself out. A list at 5
        // would go to 4, 5 and 6, and the strip, already on its first tab, would end on the third.
        // With one notch each way the list would be back at 5 unnoticed.
        for (const int notches : {1, -1, -1}) {
            const QPointF at = widget->rect().center();
            // 120 is Qt's measure for one notch of a common wheel; a positive value turns it away
            // from the user.
            QWheelEvent wheel(at, widget->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
        }
    }
    EXPECT_EQ(window_->Fields(), before);
    // The chosen tab is not part of EditorFields, so it needs a check of its own.
    EXPECT_EQ(window_->tbsOptions()->SelectedIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), focus);
}

// ---- Binding -------------------------------------------------------------

// Distinct values in every field, some longer than their boxes allow.
EditorFields Distinct() {
    EditorFields f;
    // The thirteen arrays of three take 10 to 48 in turn, so txtLevel gets 10, 11, 12 and txtHPL
    // gets 13, 14, 15. The counter runs on into the MP arrays, which start at 49.
    int n = 10;
    for (auto* array : {&f.txtLevel, &f.txtHPL, &f.txtHPR, &f.txtStr, &f.txtAgi, &f.txtCon, &f.txtInt, &f.txtWis,
                        &f.txtHit, &f.txtAtt, &f.txtEva, &f.txtDef, &f.txtMag})
        for (auto& text : *array) text = std::to_string(n++);
    for (auto* array : {&f.txtMPL, &f.txtMPR})
        for (auto& text : *array) text = std::to_string(n++);
    // Replaces 14 by five digits in a box that takes three when typed into, and txtLevel[2] below
    // gets three digits in a box for two. Values read from elsewhere must neither be cut when
    // shown nor when read back.
    f.txtHPL[1] = "65535";
    f.txtLevel[2] = "256";
    // Counts on across the three runs, so one slot number holds different positions in each: slot
    // 0 gets 0, 11 and 22 % 19 = 3.
    int position = 0;
    for (auto* run : {&f.cboHelmet, &f.cboArmor, &f.cboAcc}) {
        // The remainder keeps positions within 0 to 18, valid even for the armor list with its 20
        // entries. Slot 4 of each run is then emptied, to cover a slot that has no entry in the
        // list.
        for (auto& slot : *run) slot = position++ % 19;
        (*run)[4] = std::nullopt;
    }
    // The two single boxes get opposite values, and so do chkWep and chkMana at the same index, so
    // a swap between them cannot pass.
    f.chkItemRing = true;
    f.chkMoney = false;
    for (std::size_t k = 0; k < f.chkWep.size(); ++k) f.chkWep[k] = k % 2 == 1;
    for (std::size_t k = 0; k < f.chkMana.size(); ++k) f.chkMana[k] = k % 2 == 0;
    f.chkMagic = {true, false};
    return f;
}

// Checks the round trip only. Two fields swapped both on the way in and on the way out would still
// pass here, which is why the next test looks at the widgets.
TEST_F(EditorTest, FieldsShownAndReadBackAreTheSame) {
    const EditorFields fields = Distinct();
    window_->ShowFields(fields);
    EXPECT_EQ(window_->Fields(), fields);
}

TEST_F(EditorTest, EachFieldGoesToTheControlOfItsName) {
    const EditorFields fields = Distinct();
    window_->ShowFields(fields);
    using Texts3 = std::array<std::string, 3>;
    // Ties each control name to the address of its array, so the table copies no values and relies
    // on fields outliving it.
    const std::pair<const char*, const Texts3*> perCharacter[] = {
        {"txtLevel", &fields.txtLevel}, {"txtHPL", &fields.txtHPL}, {"txtHPR", &fields.txtHPR}, {"txtStr", &fields.txtStr},
        {"txtAgi", &fields.txtAgi},     {"txtCon", &fields.txtCon}, {"txtInt", &fields.txtInt}, {"txtWis", &fields.txtWis},
        {"txtHit", &fields.txtHit},     {"txtAtt", &fields.txtAtt}, {"txtEva", &fields.txtEva}, {"txtDef", &fields.txtDef},
        {"txtMag", &fields.txtMag}};
    for (const auto& [name, values] : perCharacter)
        for (int c = 0; c < 3; ++c)
            if (auto* box = Get<QLineEdit>(Name(name, c))) { EXPECT_EQ(box->text().toStdString(), (*values)[c]) << name << c; }
    // Index 0 is Girl here and 1 is Sprite, so these cannot join the loop over three characters.
    for (int m = 0; m < 2; ++m) {
        if (auto* box = Get<QLineEdit>(Name("txtMPL", m))) { EXPECT_EQ(box->text().toStdString(), fields.txtMPL[m]); }
        if (auto* box = Get<QLineEdit>(Name("txtMPR", m))) { EXPECT_EQ(box->text().toStdString(), fields.txtMPR[m]); }
        if (auto* box = Get<QCheckBox>(Name("chkMagic", m))) { EXPECT_EQ(box->isChecked(), fields.chkMagic[m]); }
    }
    for (int k = 0; k < 11; ++k) {
        if (auto* list = Get<QComboBox>(Name("cboArmor", k))) {
            // An empty slot shows as index -1: with k = 4 the list has no selection, while k = 0
            // stands at 11.
            EXPECT_EQ(list->currentIndex(), fields.cboArmor[k].value_or(-1)) << k;
        }
        // The item ring shows what "Have All Items" will write.
        EXPECT_EQ(window_->chkItem(k)->isChecked(), fields.chkItemRing) << k;
    }
    // Slot 4 was emptied in Distinct. A list without a selection can thus still show a text,
    // unlike in the opening state, where index -1 goes with no text at all.
    if (auto* list = Get<QComboBox>(QStringLiteral("cboAcc(4)"))) { EXPECT_EQ(list->currentText(), QStringLiteral("Equipped")); }
    for (int k = 0; k < 8; ++k) {
        // Weapons are checked at odd indices and mana at even ones, so a run bound to the other's
        // boxes, or shifted by one, fails at once.
        if (auto* box = Get<PushCheck>(Name("chkWep", k))) { EXPECT_EQ(box->isChecked(), fields.chkWep[k]) << k; }
        if (auto* box = Get<PushCheck>(Name("chkMana", k))) { EXPECT_EQ(box->isChecked(), fields.chkMana[k]) << k; }
    }
    EXPECT_EQ(window_->chkItemRing()->isChecked(), fields.chkItemRing);
}

}  // namespace
}  // namespace vantrel
