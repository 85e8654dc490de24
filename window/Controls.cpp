#include "Controls.h"

#include <QAction>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <qdrawutil.h>

#include "Text.h"

namespace vantrel {

QFont SansSerifFont(qreal points, bool bold) {
    // "MS Sans Serif", or else faces of about the same width, best first;
    // the style hint covers the rest.
    static const QString family = QStringLiteral("MS Sans Serif");
    static const QStringList widthAlike{QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                        QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                        QStringLiteral("Helvetica")};
    // The first of them installed, found once: the font database would
    // otherwise try the ones missing again for every face and size, each
    // time sorting every installed font for fallbacks.
    static const QString installed = [] {
        QFont::insertSubstitutions(family, widthAlike);
        if (QFontDatabase::hasFamily(family)) return family;
        for (const QString& alike : widthAlike)
            if (QFontDatabase::hasFamily(alike)) return alike;
        return family;  // none: the substitutions and the style hint decide
    }();
    QFont font(installed);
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

// Whether QLineEdit would insert the key's text: the rule Qt's own line
// edit follows, where an emoji's surrogate pair counts as printable.
bool InsertsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar first = text.at(0);
    if (first.category() == QChar::Other_Format) return true;
    const auto modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse) return true;
    return first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

}  // namespace

qsizetype CharacterCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    return count;
}

QString FirstCharacters(const QString& text, qsizetype count) {
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

qsizetype TextBox::RoomFor(QStringView replaced) const {
    const qsizetype kept = CharacterCount(text()) - CharacterCount(replaced);
    return std::max<qsizetype>(0, maxChars_ - kept);
}

void TextBox::InsertLimited(const QString& text) {
    const QString fitting = FirstCharacters(text, RoomFor(selectedText()));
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
    if (!isReadOnly() && InsertsText(event) && CharacterCount(event->text()) > RoomFor(selectedText())) {
        InsertLimited(event->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (isReadOnly() || commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // A commit takes the place of the selection, then of the replacement
    // range, which counts from the cursor in the text left after that.
    QString rest = text();
    qsizetype cursor = cursorPosition();
    if (hasSelectedText()) {
        cursor = selectionStart();
        rest.remove(cursor, selectionLength());
    }
    const qsizetype start = std::clamp<qsizetype>(cursor + event->replacementStart(), 0, rest.size());
    const QString replaced = rest.mid(start, event->replacementLength());
    const qsizetype room =
        std::max<qsizetype>(0, maxChars_ - (CharacterCount(rest) - CharacterCount(replaced)));
    if (CharacterCount(commit) <= room) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // What fits goes in; when nothing does, nothing is replaced either.
    const QString fitted = FirstCharacters(commit, room);
    QInputMethodEvent fitting(event->preeditString(), event->attributes());
    fitting.setCommitString(fitted, fitted.isEmpty() ? 0 : event->replacementStart(),
                            fitted.isEmpty() ? 0 : event->replacementLength());
    QLineEdit::inputMethodEvent(&fitting);
    event->setAccepted(fitting.isAccepted());
}

void TextBox::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Text moved within the box leaves its old place first.
    const bool moveWithin = event->source() == this && event->dropAction() == Qt::MoveAction;
    const qsizetype room = RoomFor(moveWithin ? selectedText() : QString());
    if (isReadOnly() || !data || !data->hasText() || CharacterCount(data->text()) <= room) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (room == 0) {
        event->ignore();
        return;
    }
    QMimeData fittingData;
    fittingData.setText(FirstCharacters(data->text(), room));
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
        addItem(Text(item));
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
    // A wheel turned over the list neither takes the focus nor, without
    // it, changes the entry (see wheelEvent).
    setFocusPolicy(Qt::StrongFocus);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SlotCombo::SelectTypedEntry);
}

void SlotCombo::wheelEvent(QWheelEvent* event) {
    // A stray scroll over a list the user is not working in must not edit it.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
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
        // Disabled or not, the caption keeps its colour: inside a disabled
        // frame or page the button only refuses input.
        painter.setPen(caption_.isValid() ? caption_ : palette().color(QPalette::ButtonText));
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
