#include "TabStrip.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QWheelEvent>
#include <algorithm>

namespace vantrel {
namespace {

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

    void wheelEvent(QWheelEvent* event) override {
        if (!parentWidget()->hasFocus()) {
            event->ignore();
            return;
        }
        QTabBar::wheelEvent(event);
    }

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
        emit KeyDown(static_cast<Qt::Key>(key->key()), key->modifiers());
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
