#include "Messages.h"

#include <QMessageBox>
#include <QWidget>

namespace vantrel {
namespace {

// QMessageBox::Warning is the exclamation icon.
void Show(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

void BoxMessages::Saved(QWidget* owner) {
    Show(owner, QStringLiteral("Saved"), QStringLiteral("Your State was cheated/saved"));
}

// Problems carry the program's name, which is its main window's title.
void BoxMessages::Problem(QWidget* owner, const QString& text) {
    Show(owner, owner ? owner->window()->windowTitle() : QString(), text);
}

}  // namespace vantrel
