#include "frmSlot.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Controls.h"
#include "PathText.h"
#include "Twips.h"

namespace vantrel {
namespace {

const QString kTitle = QStringLiteral("Open Slot");
// %1 is the file's name in quotes.
const QString kQuestion = QStringLiteral("%1 holds several save states.\nChoose the one to open:");
constexpr qreal kPoints = 8.25;  // the main window's

// In twips: the list's width and the space round the controls. The list
// is as tall as its rows, up to kRowsShown of them, and scrolls beyond.
constexpr int kListWidth = 4200;
constexpr int kMargin = 120;
constexpr int kRowsShown = 8;

}  // namespace

frmSlot::frmSlot(QWidget* owner, const std::filesystem::path& file, const std::vector<std::string>& names)
    : QDialog(owner), slots_(names) {
    CreateWidgets(file);
    LayOutWidgets();
    ConnectSignals();
}

std::optional<std::string> frmSlot::Choose(QWidget* owner, const std::filesystem::path& file,
                                           const std::vector<std::string>& names) {
    frmSlot dialog(owner, file, names);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Selected();
}

std::optional<std::string> frmSlot::Selected() const {
    const int row = lstSlot_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= slots_.size()) return std::nullopt;
    return slots_[static_cast<std::size_t>(row)];
}

void frmSlot::CreateWidgets(const std::filesystem::path& file) {
    setObjectName(QStringLiteral("frmSlot"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(SansSerifFont(kPoints));

    lblSlot_ = new QLabel(kQuestion.arg(QStringLiteral("\"%1\"").arg(ShownName(file.filename()))), this);
    lblSlot_->setObjectName(QStringLiteral("lblSlot"));
    lblSlot_->setWordWrap(true);  // a long name takes more lines

    // The names as the archive has them; one that is not UTF-8 shows U+FFFD.
    lstSlot_ = new QListWidget(this);
    lstSlot_->setObjectName(QStringLiteral("lstSlot"));
    for (const std::string& slot : slots_) lstSlot_->addItem(QString::fromStdString(slot));
    lstSlot_->setCurrentRow(0);
    lblSlot_->setBuddy(lstSlot_);
    lstSlot_->setAccessibleName(QStringLiteral("Slots"));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    lstSlot_->setFocus();
}

// The question, the list as tall as its rows up to kRowsShown, the buttons.
void frmSlot::LayOutWidgets() {
    auto* layout = new QVBoxLayout(this);
    const int margin = PixelsFromTwips(kMargin);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(lblSlot_);
    layout->addWidget(lstSlot_);
    layout->addWidget(buttons_);
    const int rows = std::clamp(static_cast<int>(slots_.size()), 1, kRowsShown);
    lstSlot_->setFixedSize(PixelsFromTwips(kListWidth), lstSlot_->sizeHintForRow(0) * rows + 2 * lstSlot_->frameWidth());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// OK, Return and a double-click on a slot open it; Cancel and Escape do not.
void frmSlot::ConnectSignals() {
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstSlot_, &QListWidget::itemActivated, this, &QDialog::accept);
}

}  // namespace vantrel
