#include "Controls.h"

#include <QAction>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <qdrawutil.h>

namespace vantrel {

QFont SansSerifFont(qreal points, bool bold) {
    static const QString family = QStringLiteral("MS Sans Serif");
    // Faces of about the same width, best first; the style hint covers the rest.
    static const bool substituted = [] {
        QFont::insertSubstitutions(family, {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                            QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                            QStringLiteral("Helvetica")});
        return true;
    }();
    (void)substituted;
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// ---- Frame --------------------------------------------------------------

Frame::Frame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void Frame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1);
    if (title().isEmpty()) return;
    // The caption stands on the top line, a little in from the left.
    const int captionLeft = metrics.averageCharWidth();
    const int margin = metrics.averageCharWidth() / 2;
    const QRect caption(captionLeft, 0, metrics.horizontalAdvance(title()) + 2 * margin, metrics.height());
    painter.fillRect(caption, palette().color(QPalette::Window));
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title(),
                          QPalette::WindowText);
}

// ---- TextBox ------------------------------------------------------------

namespace {

// Whether QLineEdit would insert the key's text (the rule Qt's own line
// edit follows: printable text, not with Ctrl or Ctrl+Shift alone).
bool InsertsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
    return text.at(0).isPrint();
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

int TextBox::Room() const {
    const auto kept = text().size() - selectedText().size();
    return static_cast<int>(std::max<qsizetype>(0, maxChars_ - kept));
}

void TextBox::InsertLimited(const QString& text) {
    const QString fitting = text.left(Room());
    if (!fitting.isEmpty()) insert(fitting);
}

void TextBox::PasteLimited() {
    if (!isReadOnly()) InsertLimited(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
        PasteLimited();
        event->accept();
        return;
    }
    if (!isReadOnly() && InsertsText(event) && event->text().size() > Room()) {
        InsertLimited(event->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    const auto room = Room() + event->replacementLength();
    if (isReadOnly() || commit.size() <= room) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitting(event->preeditString(), event->attributes());
    fitting.setCommitString(commit.left(room), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&fitting);
    event->setAccepted(fitting.isAccepted());
}

void TextBox::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Text moved within the box leaves its old place first.
    const bool moveWithin = event->source() == this && event->dropAction() == Qt::MoveAction;
    const auto kept = text().size() - (moveWithin ? selectedText().size() : 0);
    const auto room = std::max<qsizetype>(0, maxChars_ - kept);
    if (isReadOnly() || !data || !data->hasText() || data->text().size() <= room) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (room == 0) {
        event->ignore();
        return;
    }
    QMimeData fittingData;
    fittingData.setText(data->text().left(room));
    QDropEvent fitting(event->position(), event->possibleActions(), &fittingData, event->buttons(),
                       event->modifiers(), event->type());
    fitting.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&fitting);
    event->setDropAction(fitting.dropAction());
    event->setAccepted(fitting.isAccepted());
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection on systems that have one.
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        InsertLimited(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The standard Paste would ignore the limit: route it through ours.
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("edit-paste") || action->text().startsWith(pasteText)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TextBox::PasteLimited);
        }
    }
    menu->exec(event->globalPos());
}

// ---- SlotCombo ----------------------------------------------------------

namespace {

// One idle completer for the whole application; it completes nothing.
QCompleter* PlaceholderCompleter() {
    static QPointer<QCompleter> placeholder;
    if (!placeholder) placeholder = new QCompleter(QCoreApplication::instance());
    return placeholder;
}

}  // namespace

SlotCombo::SlotCombo(std::span<const std::string_view> items, QWidget* parent) : QComboBox(parent) {
    for (const std::string_view item : items)
        addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    // No completion: the text part holds what was typed. Without a completer
    // the list's own matching on Return is case-sensitive too, as is ours.
    // A combo box builds a completer over its list for a line edit that has
    // none, which was most of the window's start-up time; a line edit that
    // arrives with a placeholder, taken away at once, skips that.
    auto* edit = new QLineEdit(this);
    edit->setCompleter(PlaceholderCompleter());
    setLineEdit(edit);
    setCompleter(nullptr);
    PlaceholderCompleter()->setWidget(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(-1);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SlotCombo::SelectTypedEntry);
}

int SlotCombo::FirstEntry(const QString& text) const {
    return findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

void SlotCombo::SelectTypedEntry(const QString& text) {
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(FirstEntry(text));
    // Dropping the selection empties the text part; the typed text stays.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
}

SlotList SlotCombo::Slot() const {
    const int index = currentIndex();
    return {index >= 0 ? std::optional<int>(index) : std::nullopt, currentText().toStdString()};
}

void SlotCombo::SetSlot(const SlotList& slot) {
    const bool listed = slot.selected && *slot.selected >= 0 && *slot.selected < count();
    setCurrentIndex(listed ? *slot.selected : -1);
    if (!listed) setEditText(QString::fromStdString(slot.text));
}

// ---- PushCheck ----------------------------------------------------------

PushCheck::PushCheck(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PushCheck::SetColours(const QColor& face, const QColor& caption) {
    face_ = face;
    caption_ = caption;
    update();
}

void PushCheck::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

QSize PushCheck::sizeHint() const {
    constexpr int kBorder = 6;
    const QSize content = picture_.isNull() ? fontMetrics().size(Qt::TextShowMnemonic, text())
                                            : picture_.deviceIndependentSize().toSize();
    return content + QSize(2 * kBorder, 2 * kBorder);
}

void PushCheck::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect face = rect();
    const bool down = isDown() || isChecked();
    // A pressed button's content moves one pixel down and right.
    const QPoint pressed = down ? QPoint(1, 1) : QPoint(0, 0);

    painter.fillRect(face, face_.isValid() ? face_ : palette().color(QPalette::Button));
    if (!picture_.isNull()) {
        // A checked picture button is tinted as well: on so small a button
        // the pressed edge alone is easy to miss.
        if (isChecked()) {
            QColor tint = palette().color(QPalette::Active, QPalette::Highlight);
            tint.setAlpha(110);
            painter.fillRect(face, tint);
        }
        QRect target(QPoint(0, 0), picture_.deviceIndependentSize().toSize());
        target.moveCenter(face.center() + pressed);
        painter.drawPixmap(target, picture_);
    } else {
        // Only a button disabled in its own right looks disabled: inside a
        // disabled frame it keeps its colours, as it only refuses input.
        const bool greyed = testAttribute(Qt::WA_ForceDisabled);
        painter.setPen(greyed ? palette().color(QPalette::Disabled, QPalette::ButtonText)
                              : (caption_.isValid() ? caption_ : palette().color(QPalette::ButtonText)));
        painter.setFont(font());
        painter.drawText(face.translated(pressed), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
    qDrawWinButton(&painter, face, palette(), down, nullptr);
    if (hasFocus()) {
        painter.setPen(QPen(caption_.isValid() ? caption_ : palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(face.adjusted(3, 3, -4, -4).translated(pressed));
    }
}

}  // namespace vantrel
