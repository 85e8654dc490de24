// `tbsOptions`' kind of control: one row of tabs along the top of a framed
// area. It only selects tabs and reports: switching the pages that lie over
// its area is the window's business, and Ctrl+Tab is left to KeyDown. The
// mouse wheel over the tabs steps through them only while the strip has
// the focus.
#pragma once

#include <QColor>
#include <QWidget>

class QTabBar;

namespace vantrel {

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    void AddTab(const QString& caption);
    QString TabCaption(int index) const;  // 1-based

    // The number of tabs.
    int Tabs() const;
    // The selected tab, counted from 1; 0 when there are no tabs.
    int SelectedIndex() const;
    // Selects tab `index` (1-based); Click follows if the selection changed.
    void SetSelectedIndex(int index);

    // The colour the platform fills the framed area with.
    QColor PaneColour() const;

signals:
    // After every change of the selected tab, however it came about.
    void Click();
    // Every key pressed while the strip has the focus, Tab and Backtab
    // included, as Qt reports it.
    void KeyDown(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the tabs end and the framed area begins, in the strip's pixels.
    int TabRowHeight() const;

    QTabBar* bar_;
};

}  // namespace vantrel
