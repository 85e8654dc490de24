#include "TabStrip.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>
#include <span>

namespace vantrel {
namespace {

struct KeyCode {
    int qtKey;
    int windows;
};

// Keys whose Qt code differs from the Windows one. Letters and digits share
// their codes, and F-keys and the keypad go by ranges (see WindowsKeyCode).
// Punctuation keys, shifted or not, carry the codes of their key on a US
// keyboard.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},      {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},       {Qt::Key_Shift, 16},       {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},         {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},      {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},        {Qt::Key_Left, 37},        {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},        {Qt::Key_Select, 41},      {Qt::Key_Print, 44},       {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},      {Qt::Key_Help, 47},        {Qt::Key_Meta, 91},        {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},    {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186},  {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},      {Qt::Key_Plus, 187},       {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},      {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},     {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},   {Qt::Key_QuoteLeft, 192},  {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
    {Qt::Key_Exclam, 49},      {Qt::Key_At, 50},          {Qt::Key_NumberSign, 51},  {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},     {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55},   {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},   {Qt::Key_ParenRight, 48},
};

// Keypad keys other than the digits.
constexpr KeyCode kKeypadCodes[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107}, {Qt::Key_Minus, 109}, {Qt::Key_Period, 110}, {Qt::Key_Slash, 111},
};

constexpr int kWindowsKeypad0 = 96;
constexpr int kWindowsF1 = 112;

int Lookup(std::span<const KeyCode> table, int qtKey) {
    const auto found = std::find_if(table.begin(), table.end(), [qtKey](const KeyCode& k) { return k.qtKey == qtKey; });
    return found == table.end() ? 0 : found->windows;
}

// The tabs of a strip: they never take the focus themselves (the strip
// does), so they show the strip's focus on the selected tab, and they keep
// to one low row that the pages above the strip leave uncovered.
class StripBar final : public QTabBar {
public:
    explicit StripBar(QWidget* strip) : QTabBar(strip) {
        setFocusPolicy(Qt::NoFocus);
        setDrawBase(false);
        setExpanding(false);
        setElideMode(Qt::ElideNone);
        setUsesScrollButtons(false);
    }

protected:
    QSize tabSizeHint(int index) const override {
        // Caption plus a small margin, as a platform tab strip sizes its tabs.
        constexpr int kSidePadding = 6;
        constexpr int kTopPadding = 4;
        const QFontMetrics metrics = fontMetrics();
        return {metrics.horizontalAdvance(tabText(index)) + 2 * kSidePadding, metrics.height() + 2 * kTopPadding};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // The style draws each tab's shape; the caption is centred on it here,
    // as the style's own label would be cut short by its wider padding.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        const int selected = currentIndex();
        for (int i = 0; i < count(); ++i)
            if (i != selected) PaintTab(painter, i);
        if (selected >= 0) PaintTab(painter, selected);  // over its neighbours
    }

private:
    void PaintTab(QStylePainter& painter, int index) {
        QStyleOptionTab tab;
        initStyleOption(&tab, index);
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        QRect caption = tab.rect;
        if (index == currentIndex())
            caption.translate(0, -style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &tab, this));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, tab.text);
        if (index != currentIndex() || !parentWidget()->hasFocus()) return;
        QStyleOptionFocusRect focus;
        focus.initFrom(parentWidget());
        focus.state |= QStyle::State_HasFocus;
        focus.rect = caption.adjusted(3, 3, -3, -2);
        focus.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
};

}  // namespace

int WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kWindowsKeypad0 + (qtKey - Qt::Key_0);
        if (const int code = Lookup(kKeypadCodes, qtKey)) return code;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kWindowsF1 + (qtKey - Qt::Key_F1);
    return Lookup(kKeyCodes, qtKey);
}

int ShiftState(int qtKey, Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if ((modifiers & Qt::ShiftModifier) || qtKey == Qt::Key_Backtab) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new StripBar(this)) {
    setFocusPolicy(Qt::StrongFocus);
    connect(bar_, &QTabBar::currentChanged, this, [this] { emit Click(); });
}

void TabStrip::AddTab(const QString& caption) {
    bar_->addTab(caption);
    bar_->resize(width(), TabRowHeight());
}

QString TabStrip::TabCaption(int index) const { return bar_->tabText(index - 1); }

int TabStrip::Tabs() const { return bar_->count(); }

int TabStrip::SelectedIndex() const { return bar_->currentIndex() + 1; }

void TabStrip::SetSelectedIndex(int index) {
    if (index >= 1 && index <= Tabs()) bar_->setCurrentIndex(index - 1);
}

int TabStrip::TabRowHeight() const { return bar_->sizeHint().height(); }

bool TabStrip::event(QEvent* event) {
    // Reported before anything else sees the key, Tab and Backtab included.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        emit KeyDown(WindowsKeyCode(key->key(), key->modifiers()), ShiftState(key->key(), key->modifiers()));
    }
    return QWidget::event(event);
}

void TabStrip::keyPressEvent(QKeyEvent* event) {
    // The strip's own keys: the arrows step to the next tab, stopping at the ends.
    const int step = event->key() == Qt::Key_Left ? -1 : (event->key() == Qt::Key_Right ? 1 : 0);
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (step != 0 && plain && Tabs() > 0) {
        SetSelectedIndex(std::clamp(SelectedIndex() + step, 1, Tabs()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabStrip::focusInEvent(QFocusEvent* event) {
    bar_->update();
    QWidget::focusInEvent(event);
}

void TabStrip::focusOutEvent(QFocusEvent* event) {
    bar_->update();
    QWidget::focusOutEvent(event);
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    bar_->setGeometry(0, 0, width(), TabRowHeight());
    QWidget::resizeEvent(event);
}

void TabStrip::paintEvent(QPaintEvent*) {
    // The framed area under the tabs, drawn as a tab widget's page frame.
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = bar_->sizeHint();
    frame.tabBarRect = bar_->geometry();
    frame.selectedTabRect = bar_->tabRect(bar_->currentIndex()).translated(bar_->pos());
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    frame.rect = rect().adjusted(0, TabRowHeight() - overlap, 0, 0);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

QColor TabStrip::PaneColour() const {
    // Drawn once off screen; the middle of the frame shows the fill.
    constexpr int kSide = 64;
    QImage pane(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    pane.fill(palette().color(QPalette::Window));
    QPainter painter(&pane);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = pane.rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    painter.end();
    return pane.pixelColor(kSide / 2, kSide / 2);
}

}  // namespace vantrel
