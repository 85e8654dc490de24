// The editor window's own kinds of control, over Qt widgets: a text box
// whose limit binds only the user, a slot list that holds one item table,
// and a check box in push-button style.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// What a slot list shows: a selected 0-based list position, or none (then
// `text` is whatever the text part shows, such as "Equipped").
struct SlotList {
    std::optional<int> selected;
    std::string text;

    friend bool operator==(const SlotList&, const SlotList&) = default;
};

// "MS Sans Serif" at `points`; where that face is missing, a platform
// sans serif of similar width stands in.
QFont SansSerifFont(qreal points, bool bold = false);

// A frame with a caption: an etched line that passes through the middle of
// the caption, so that controls placed just below the caption sit inside
// it. A disabled frame shows its caption greyed.
class Frame : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The number of characters (code points) in `text`: a surrogate pair counts once.
qsizetype CharacterCount(QStringView text);
// The first `count` characters of `text`, never half a surrogate pair.
QString FirstCharacters(const QString& text, qsizetype count);

// A single-line text box. MaxChars() limits, in characters, what the user
// types, pastes, drops or composes; text the program sets is never cut,
// and while the text is at or over the limit the user can only shorten it.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    int MaxChars() const { return maxChars_; }
    void SetMaxChars(int maxChars) { maxChars_ = maxChars; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // How many characters may still come when `replaced` (part of the
    // text) gives way to them.
    qsizetype RoomFor(QStringView replaced) const;
    // Inserts at the cursor as much of `text` as fits, replacing the
    // selection; nothing at all when none of it fits.
    void InsertLimited(const QString& text);
    void PasteLimited();

    int maxChars_ = 32767;
};

// An editable drop-down list holding one item table in table order. The
// selection is a 0-based position or none; typed text never joins the
// list, selects the first entry it equals, and otherwise leaves the list
// without a selection but keeps the text (such as "Equipped"). The mouse
// wheel steps through the entries only while the list has the focus.
class SlotCombo : public QComboBox {
    Q_OBJECT
public:
    explicit SlotCombo(std::span<const std::string_view> items, QWidget* parent = nullptr);

    SlotList Slot() const;
    void SetSlot(const SlotList& slot);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void SelectTypedEntry(const QString& text);
    int FirstEntry(const QString& text) const;
};

// A check box drawn as a push button that stays down while checked, with
// its own face and caption colours, or a picture, centred on the face.
class PushCheck : public QAbstractButton {
    Q_OBJECT
public:
    explicit PushCheck(QWidget* parent = nullptr);

    // 0 unchecked, 1 checked.
    int Value() const { return isChecked() ? 1 : 0; }
    void SetValue(int value) { setChecked(value == 1); }

    void SetColours(const QColor& face, const QColor& caption);
    void SetPicture(const QPixmap& picture);
    const QColor& Face() const { return face_; }
    const QColor& Caption() const { return caption_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor face_;
    QColor caption_;
    QPixmap picture_;
};

}  // namespace vantrel
