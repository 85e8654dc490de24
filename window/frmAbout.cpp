#include "frmAbout.h"

#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringList>

#include "Twips.h"

namespace vantrel {
namespace {

const QString kTitle = QStringLiteral("About Vantrel");
const QString kCaption = QStringLiteral("About: Vantrel");

// The text, one entry a line. The notes use U+00B4 for their apostrophes.
const QStringList kAboutLines{
    QStringLiteral(u"Notes: the magic editing has hardly been tried; in its one trial it didn\u00B4t work. "
                   u"The character values may be wrong as well, although their places in the file are "
                   u"believed to be right; they\u00B4ll be looked at again. Editing armor, helmets and "
                   u"accessories works well."),
    QStringLiteral("Thanks to R. Okafor, whose routines for converting big numbers this program uses because "
                   "they are faster than the formulas first written for it, and to M. Lindqvist for help in "
                   "general."),
    QString(),
    QStringLiteral("https://vantrel.example.org/"),
    QString(),
    QStringLiteral("Programmed by: The Vantrel developers"),
    QStringLiteral("Offsets and Item List: The Vantrel developers"),
    QStringLiteral("Bugtested: The Vantrel developers"),
};
const QString kLineBreak = QStringLiteral("\r\n");

// Places and sizes in twips, from the top-left corner of the client area.
constexpr TwipsPlace kClientArea{0, 0, 5160, 2520};
constexpr TwipsPlace kLabelPlace{120, 120, 0, 0};  // sized to its caption
constexpr TwipsPlace kTextPlace{120, 960, 4935, 1455};

// Both controls ask for this display face first; where it is missing a heavy
// condensed face stands in.
const QString kDisplayFamily = QStringLiteral("Haettenschweiler");
const QString kStandInFamily = QStringLiteral("DejaVu Sans Condensed");
constexpr double kLabelPoints = 26.25;
constexpr double kTextPoints = 9.75;

QFont DisplayFont(double points) {
    QFont font;
    font.setFamilies({kDisplayFamily, kStandInFamily});
    font.setPointSizeF(points);
    font.setWeight(QFont::ExtraBold);  // 800
    return font;
}

// The label's single-line border is grey, so that it shows both against the
// window and against the label's black ground.
constexpr QRgb kLabelBorder = 0x808080;

// A plain box frame takes the colour of the text, white here, and vanishes
// against the window; this label draws its one-pixel frame line over again
// in the border colour.
class BorderedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(QColor::fromRgb(kLabelBorder));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// White text on black.
QPalette WhiteOnBlack(QPalette palette) {
    for (auto role : {QPalette::Window, QPalette::Base}) palette.setColor(role, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text}) palette.setColor(role, Qt::white);
    return palette;
}

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    CreateWidgets();
    LayOutWidgets();
    PlaceOverOwner();
}

void frmAbout::ShowModal(QWidget* owner) {
    frmAbout about(owner);
    about.exec();
}

QString frmAbout::AboutText() { return kAboutLines.join(kLineBreak) + kLineBreak; }

QLabel* frmAbout::lblAbout(int index) const { return index == 0 ? lblAbout0_ : nullptr; }

void frmAbout::CreateWidgets() {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/about-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/about-16.png"), QSize(16, 16));
    setWindowIcon(icon);

    lblAbout0_ = new BorderedLabel(kCaption, this);
    lblAbout0_->setObjectName(QStringLiteral("lblAbout(0)"));
    lblAbout0_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblAbout0_->setLineWidth(1);
    lblAbout0_->setAutoFillBackground(true);
    lblAbout0_->setPalette(WhiteOnBlack(lblAbout0_->palette()));
    lblAbout0_->setFont(DisplayFont(kLabelPoints));
    lblAbout0_->setFocusPolicy(Qt::NoFocus);

    txtAbout_ = new QPlainTextEdit(this);
    txtAbout_->setObjectName(QStringLiteral("txtAbout"));
    txtAbout_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtAbout_->setWordWrapMode(QTextOption::WordWrap);
    txtAbout_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAbout_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtAbout_->setReadOnly(true);
    // Read-only, yet the keyboard can still move, select and copy.
    txtAbout_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtAbout_->setPalette(WhiteOnBlack(txtAbout_->palette()));
    txtAbout_->setFont(DisplayFont(kTextPoints));
    txtAbout_->setPlainText(AboutText());
    txtAbout_->setFocus();
}

void frmAbout::LayOutWidgets() {
    setFixedSize(TwipsRect(kClientArea).size());
    lblAbout0_->move(TwipsRect(kLabelPlace).topLeft());
    lblAbout0_->resize(lblAbout0_->sizeHint());
    txtAbout_->setGeometry(TwipsRect(kTextPlace));
}

// Centres the window, frame included, on its owner's window. The frame is
// taken to be as wide as the owner's, since both come from the same window
// manager; placing the client area explicitly also stops QDialog guessing.
void frmAbout::PlaceOverOwner() {
    if (!parentWidget()) return;
    const QWidget* owner = parentWidget()->window();
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    const QPoint frameOffset = ownerClient.topLeft() - ownerFrame.topLeft();
    const QSize frameSize = size() + (ownerFrame.size() - ownerClient.size());
    const QPoint frameTopLeft = ownerFrame.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    setGeometry(QRect(frameTopLeft + frameOffset, size()));
}

}  // namespace vantrel
