// The About window: its frame, label, read-only text, lifecycle, and the
// compiled-in pictures of both windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <functional>
#include <memory>
#include <ostream>

#include "FontFamily.h"
#include "ModalHelper.h"
#include "frmAbout.h"

namespace vantrel {
namespace {

// Pixel values of the window's twips layout, at 15 twips to the pixel.
constexpr QSize kClient{344, 168};           // 5160 x 2520
constexpr QPoint kLabelTopLeft{8, 8};        // 120, 120
constexpr QRect kTextRect{8, 64, 329, 97};   // 120, 960, 4935 x 1455

// The spacing acute accent, which the notes use where an apostrophe would stand.
const QChar kAcute(0x00B4);

QString Crlf() { return QStringLiteral("\r\n"); }

// QWindow::isActive() already holds for a dialog whose owner is active, so
// wait for the application's own idea of the active window.
bool BecomesActive(QWidget* window) {
    // Runs the event loop while it waits, and returns false if the window is still not active at
    // qWaitFor's time limit.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// An owner window standing in for the main window.
struct Owner {
    // Declared before the button, which needs it as a parent. The window also deletes the button,
    // so the plain pointer owns nothing.
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Press"), &window);
    Owner() {
        window.setWindowTitle(QStringLiteral("Vantrel"));
        window.setGeometry(200, 150, 305, 361);
        button->setGeometry(20, 20, 100, 30);
        window.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(BecomesActive(&window));
    }
};

// The order of the members matters: `about` is destroyed before `owner`. The other way round, the
// owner would delete its child window and the unique_ptr would then delete it a second time.
class AboutWindow : public ::testing::Test {
protected:
    Owner owner;
    std::unique_ptr<frmAbout> about = std::make_unique<frmAbout>(&owner.window);

    QPlainTextEdit* Text() const { return about->txtAbout(); }
    QLabel* Label() const { return about->lblAbout(0); }
    // Waits until the window is active, since focus and key handling depend on it.
    void Show() {
        about->show();
        ASSERT_TRUE(BecomesActive(about.get()));
    }
};

TEST_F(AboutWindow, HasItsTitleFixedSizeAndTitleBarBoxes) {
    Show();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Vantrel"));
    EXPECT_EQ(about->size(), kClient);
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(about->minimumSize(), kClient);
    EXPECT_EQ(about->maximumSize(), kClient);
    const Qt::WindowFlags flags = about->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(about->parentWidget(), &owner.window);
}

TEST_F(AboutWindow, IsCentredOnItsOwner) {
    Show();
    // Frames are compared, title bars and borders included. One pixel of slack is allowed because
    // centres are whole numbers, and sizes that differ by an odd number of pixels cannot be
    // centred exactly.
    const QPoint offset = about->frameGeometry().center() - owner.window.frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
}

TEST_F(AboutWindow, IconHoldsBothSizesOfTheBubble) {
    const QList<QSize> sizes = about->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    for (int side : {16, 32}) {
        const QImage image = about->windowIcon().pixmap(QSize(side, side)).toImage();
        // A QIcon may hand back a smaller picture than asked for, so the size is settled before
        // the pixels are read by position.
        ASSERT_EQ(image.size(), QSize(side, side));
        // The bubble's middle is white, and some of it holds the blue letter.
        bool blue = false;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor c = image.pixelColor(x, y);
                // White has 255 in its red channel too, so the limit on red leaves it out. Full
                // alpha leaves out pixels that are partly clear.
                blue = blue || (c.alpha() == 255 && c.blue() > 150 && c.red() < 100);
            }
        EXPECT_TRUE(blue) << side;
    }
}

// The face as resolved on this system: the display face where installed,
// else its condensed stand-in; heavy, at the size asked for.
void ExpectDisplayFace(const QFont& font, double points) {
    EXPECT_DOUBLE_EQ(font.pointSizeF(), points);
    EXPECT_EQ(font.weight(), 800);
    const QFontInfo shown(font);
    const QString family = test::FamilyWithoutFoundry(shown.family());
    EXPECT_TRUE(family == QStringLiteral("Haettenschweiler") || family == QStringLiteral("DejaVu Sans Condensed"))
        << shown.family().toStdString();
    EXPECT_GE(shown.weight(), QFont::Bold);
    EXPECT_NEAR(shown.pointSizeF(), points, 0.5);
}

TEST_F(AboutWindow, LabelShowsTheNameWhiteOnBlackInTheDisplayFace) {
    Show();
    QLabel* label = Label();
    ASSERT_NE(label, nullptr);
    // Index 0 is the one label there is, and the next index must give null.
    EXPECT_EQ(about->lblAbout(1), nullptr);
    EXPECT_EQ(label->objectName(), QStringLiteral("lblAbout(0)"));
    EXPECT_EQ(label->text(), QStringLiteral("About: Vantrel"));
    EXPECT_EQ(label->pos(), kLabelTopLeft);
    EXPECT_EQ(label->size(), label->sizeHint());
    // Less than two line spacings high means that the text has not wrapped.
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing());
    EXPECT_EQ(label->frameShape(), QFrame::Box);
    EXPECT_EQ(label->lineWidth(), 1);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);

    // At 96 dots per inch, 26.25 points are 35 pixels.
    ExpectDisplayFace(label->font(), 26.25);

    // As drawn: black ground inside the border, white letters.
    const QImage image = label->grab().toImage();
    // Column 3 is past the one-pixel border in column 0, at half height.
    EXPECT_EQ(image.pixelColor(3, image.height() / 2), QColor(Qt::black));
    int bright = 0;
    // The outermost pixels are left out, so that a bright border cannot pass for letters. Each
    // comparison adds 0 or 1.
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x) bright += image.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(bright, 0);
}

// Distance between two colours, enough to tell one from another on screen.
int Contrast(const QColor& a, const QColor& b) {
    // The sum over three channels runs from 0 for equal colours to 765 for black against white.
    // The border test asks for more than 100.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST_F(AboutWindow, LabelBorderIsOneLineThatShowsAgainstWindowAndGround) {
    Show();
    // The label's geometry is used unchanged as a position in this picture. That holds while the
    // label is a direct child of the window and the picture has one pixel per layout unit.
    const QImage window = about->grab().toImage();
    const QRect box = Label()->geometry();
    // With the label at x = 8, the border is read at column 8, the window outside it at 7 and the
    // label's ground at 9.
    const QColor border = window.pixelColor(box.topLeft());
    const QColor outside = window.pixelColor(box.left() - 1, box.center().y());
    const QColor ground = window.pixelColor(box.left() + 1, box.center().y());
    EXPECT_GT(Contrast(border, outside), 100) << border.name().toStdString() << " on " << outside.name().toStdString();
    EXPECT_GT(Contrast(border, ground), 100) << border.name().toStdString() << " on " << ground.name().toStdString();
    EXPECT_EQ(ground, QColor(Qt::black));

    // One line all round, one pixel wide, just inside the label's box.
    std::vector<QPoint> ring;
    // QRect's right() and bottom() are the last pixels inside the box, so both loops include them.
    // The corners go in twice.
    for (int x = box.left(); x <= box.right(); ++x) ring.insert(ring.end(), {{x, box.top()}, {x, box.bottom()}});
    for (int y = box.top(); y <= box.bottom(); ++y) ring.insert(ring.end(), {{box.left(), y}, {box.right(), y}});
    // ASSERT stops at the first wrong pixel, where EXPECT would report a long run of them.
    for (const QPoint& at : ring) ASSERT_EQ(window.pixelColor(at), border) << at.x() << "," << at.y();
    // Looks along the row just under the top line, between the side lines. A frame two pixels
    // thick, or a second line inside the first, would show its colour here.
    for (int x = box.left() + 1; x < box.right(); ++x)
        ASSERT_NE(window.pixelColor(x, box.top() + 1), border) << "second line at " << x;
}

TEST_F(AboutWindow, TextBoxIsPlacedWrappedScrollableAndWhiteOnBlack) {
    Show();
    QPlainTextEdit* text = Text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->objectName(), QStringLiteral("txtAbout"));
    EXPECT_EQ(text->geometry(), kTextRect);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(text->wordWrapMode(), QTextOption::WordWrap);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::white));

    // At 96 dots per inch, 9.75 points are 13 pixels.
    ExpectDisplayFace(text->font(), 9.75);

    // The text is longer than the box: the scroll bar moves it line by line.
    QScrollBar* bar = text->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // A maximum of 0 would mean that all the text fits, and the scrolling below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    // The point (5, 5) is near the top left of the box, so this asks which paragraph is shown
    // first. After the jump to the end, that paragraph must start below the first line of the
    // text.
    EXPECT_EQ(text->cursorForPosition(QPoint(5, 5)).blockNumber(), 0);
    bar->setValue(bar->maximum());
    EXPECT_GT(text->cursorForPosition(QPoint(5, 5)).block().firstLineNumber(), 0);
    // A long paragraph wraps onto several lines instead of running sideways.
    EXPECT_GT(text->document()->firstBlock().layout()->lineCount(), 1);
}

TEST_F(AboutWindow, TextBoxHasTheFocusWhenOpened) {
    Show();
    EXPECT_EQ(QApplication::focusWidget(), Text());
    // The label takes no focus, so Tab must leave it in the text.
    QTest::keyClick(about.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Text());
}

// One way to try to change the text. The name ends up in the test's name, so it must be unique and
// hold just letters, digits or underscores.
struct Keystrokes {
    const char* name;
    std::function<void(QWidget*)> send;
};

// GoogleTest finds this by the argument's namespace. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Keystrokes& keys, std::ostream* os) { *os << keys.name; }

// Takes WithParamInterface and not TestWithParam, because AboutWindow already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class TypingIntoTheText : public AboutWindow, public ::testing::WithParamInterface<Keystrokes> {};

TEST_P(TypingIntoTheText, ChangesNothing) {
    Show();
    const QString before = Text()->toPlainText();
    // Gives the Paste case something to insert. With an empty clipboard it would pass even in a
    // box that can be edited.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // The keys are sent at both ends of the text, since Delete has nothing to remove at the end
    // and Backspace nothing at the start.
    QTest::keyClick(Text(), Qt::Key_End, Qt::ControlModifier);
    GetParam().send(Text());
    EXPECT_EQ(Text()->toPlainText(), before);
    QTest::keyClick(Text(), Qt::Key_Home, Qt::ControlModifier);
    GetParam().send(Text());
    EXPECT_EQ(Text()->toPlainText(), before);
    // Keys such as Return must not close the window either.
    EXPECT_TRUE(about->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Typed, TypingIntoTheText,
    ::testing::Values(
        Keystrokes{"Letters", [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("hello")); }},
        Keystrokes{"Return", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
        Keystrokes{"Backspace", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace); }},
        Keystrokes{"Delete", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Delete); }},
        Keystrokes{"Paste", [](QWidget* w) { QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); }},
        Keystrokes{"CutAll",
                   [](QWidget* w) {
                       // In a box that can be edited, these two keys would leave no text at all.
                       QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                       QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
                   }},
        Keystrokes{"ReplaceSelection",
                   [](QWidget* w) {
                       // Selects one character for the letter to replace. At the end of the text
                       // there is none to select, so the run from the start is the one that tests
                       // this.
                       QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
                       QTest::keyClicks(w, QStringLiteral("z"));
                   }}),
    [](const ::testing::TestParamInfo<Keystrokes>& info) { return std::string(info.param.name); });

TEST_F(AboutWindow, TextCanBeSelectedAndCopied) {
    Show();
    // Emptied first, so that text left by an earlier test cannot be taken for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(Text(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Text(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Text()->toPlainText());
    // Two empty strings would pass the comparison above. A label known to be in the credits shows
    // that real text was copied.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Bugtested:")));
}

TEST(AboutText, SeparatesItsLinesWithCrlfAndEndsWithALineBreak) {
    const QString text = frmAbout::AboutText();
    EXPECT_TRUE(text.endsWith(Crlf()));
    // Both counts match the number of pairs only if no line feed or carriage return stands alone.
    // "a\r\nb\n" has two line feeds but one pair, and would fail.
    EXPECT_EQ(text.count(QChar('\n')), text.count(Crlf()));
    EXPECT_EQ(text.count(QChar('\r')), text.count(Crlf()));
}

TEST(AboutText, HoldsNotesThanksAddressAndCredits) {
    const QStringList lines = frmAbout::AboutText().split(Crlf());
    ASSERT_EQ(lines.size(), 9);  // eight lines, then the empty rest after the final break

    const QString& notes = lines[0];
    EXPECT_TRUE(notes.contains(QStringLiteral("magic"), Qt::CaseInsensitive));
    EXPECT_TRUE(notes.contains(QStringLiteral("armor"), Qt::CaseInsensitive));
    // The acute accent has to be there, and neither the straight apostrophe nor the curly one,
    // U+2019, may take its place.
    EXPECT_TRUE(notes.contains(kAcute));
    EXPECT_FALSE(notes.contains(QChar('\'')));
    EXPECT_FALSE(notes.contains(QChar(0x2019)));

    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Thanks")));
    EXPECT_EQ(lines[2], QString());
    // Strict mode rejects a malformed address, where the default tolerant mode would try to repair
    // it.
    const QUrl address(lines[3], QUrl::StrictMode);
    EXPECT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(address.host().isEmpty());
    EXPECT_EQ(lines[4], QString());

    const QStringList labels{QStringLiteral("Programmed by:"), QStringLiteral("Offsets and Item List:"),
                             QStringLiteral("Bugtested:")};
    for (int i = 0; i < labels.size(); ++i) {
        const QString& line = lines[5 + i];
        EXPECT_TRUE(line.startsWith(labels[i] + QChar(' '))) << line.toStdString();
        // A label alone is not enough, as something must follow the space. "Programmed by:" has 14
        // characters, so its credit is read from position 15.
        EXPECT_FALSE(line.mid(labels[i].size() + 1).trimmed().isEmpty()) << line.toStdString();
    }
    EXPECT_EQ(lines[8], QString());
}

TEST_F(AboutWindow, ShowsEachStoredLineAsOneLineOfTheBox) {
    const QStringList lines = frmAbout::AboutText().split(Crlf());
    const QTextDocument* document = Text()->document();
    // Each CRLF must make one new block. If its two characters counted as separate breaks, there
    // would be more blocks than lines. The window is not shown here, so the text has to be in
    // place once it is constructed.
    ASSERT_EQ(document->blockCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(document->findBlockByNumber(i).text(), lines[i]) << i;
}

TEST_F(AboutWindow, EscapeClosesIt) {
    Show();
    // Sent to the text box, which has the focus and has to let Escape through to the window.
    QTest::keyClick(Text(), Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(AboutWindow, OpeningItAgainShowsTheTextFromItsFirstLine) {
    Show();
    const QString first = Text()->toPlainText();
    QTest::keyClick(Text(), Qt::Key_End, Qt::ControlModifier);
    // The view must really have moved, or finding it at the top later would prove nothing.
    ASSERT_GT(Text()->verticalScrollBar()->value(), 0);
    about->close();

    // The new window is built before the assignment destroys the old one, so for a moment the
    // owner has both as children.
    about = std::make_unique<frmAbout>(&owner.window);
    Show();
    EXPECT_EQ(Text()->toPlainText(), first);
    EXPECT_EQ(Text()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Text()->textCursor().position(), 0);
}

// Runs twice, each time with a new owner, so that a second showing is held to the same rules as
// the first.
TEST(AboutModal, BlocksItsOwnerAndIsGoneOnceClosed) {
    for (int showing = 0; showing < 2; ++showing) {
        Owner owner;
        QSignalSpy pressed(owner.button, &QPushButton::clicked);
        bool seen = false;
        // Starts at a value that no scroll bar at its top has, so a callback that never ran cannot
        // look like a good result.
        int scrolled = -1;
        // Set up before ShowModal, which does not return until the window is closed. The callback
        // does its work while that call is still waiting.
        test::WhenModalAppears([&](QWidget* modal) {
            auto* about = qobject_cast<frmAbout*>(modal);
            ASSERT_NE(about, nullptr);
            seen = true;
            EXPECT_EQ(about->parentWidget(), &owner.window);
            EXPECT_TRUE(about->isModal());
            scrolled = about->txtAbout()->verticalScrollBar()->value();
            // Clicks and keys aimed at the owner are held back.
            const QPoint onButton = owner.button->geometry().center();
            // Sent to the QWindow, so that the input passes through Qt's window-system path, where
            // a modal window blocks its owner. The button's centre, (69, 34), serves as a window
            // position because the button is a direct child.
            QTest::mouseClick(owner.window.windowHandle(), Qt::LeftButton, {}, onButton);
            QTest::keyClick(owner.window.windowHandle(), Qt::Key_Space);
            // Ends the modal loop. Without it, ShowModal would go on waiting.
            QTest::keyClick(about->txtAbout(), Qt::Key_Escape);
        });
        frmAbout::ShowModal(&owner.window);
        ASSERT_TRUE(seen);
        EXPECT_EQ(scrolled, 0);
        EXPECT_EQ(pressed.count(), 0);
        // The closed window must be deleted, not just hidden, or each showing would leave one more
        // child on the owner.
        EXPECT_TRUE(owner.window.findChildren<frmAbout*>().isEmpty());
    }
}

// --- Compiled-in pictures ---------------------------------------------------

struct Picture {
    const char* path;
    int width, height;
};

void PrintTo(const Picture& picture, std::ostream* os) { *os << picture.path; }

// Counts colours in use, not palette entries: two entries with the same value count once. Alpha is
// part of the value, so one colour at two opacities counts twice.
int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

class Pictures : public ::testing::TestWithParam<Picture> {};

TEST_P(Pictures, LoadWithTheirSizes) {
    const QImage image(QString::fromLatin1(GetParam().path));
    ASSERT_FALSE(image.isNull()) << GetParam().path;
    EXPECT_EQ(image.size(), QSize(GetParam().width, GetParam().height));
}

INSTANTIATE_TEST_SUITE_P(
    Artwork, Pictures,
    ::testing::Values(Picture{":/icons/hero.png", 48, 60}, Picture{":/icons/about-32.png", 32, 32},
                      Picture{":/icons/about-16.png", 16, 16}, Picture{":/pictures/hero-page.png", 58, 68},
                      Picture{":/ring/0.png", 17, 17}, Picture{":/ring/1.png", 17, 17},
                      Picture{":/ring/2.png", 17, 17}, Picture{":/ring/3.png", 17, 17},
                      Picture{":/ring/4.png", 17, 17}, Picture{":/ring/5.png", 17, 17},
                      Picture{":/ring/6.png", 17, 17}, Picture{":/ring/7.png", 17, 17},
                      Picture{":/ring/8.png", 17, 17}, Picture{":/ring/9.png", 17, 17},
                      Picture{":/ring/10.png", 17, 17}),
    [](const ::testing::TestParamInfo<Picture>& info) {
        std::string name = info.param.path;
        // Test names may hold just letters, digits and underscores, so ":/ring/0.png" becomes
        // "__ring_0_png". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(PictureColours, HeroIconIsOpaqueTrueColour) {
    const QImage hero(QStringLiteral(":/icons/hero.png"));
    ASSERT_FALSE(hero.isNull());
    // Without an alpha channel no pixel can be clear, so the black corner is painted and not a
    // see-through pixel that happens to hold zeros.
    EXPECT_FALSE(hero.hasAlphaChannel());
    EXPECT_EQ(hero.pixelColor(0, 0), QColor(Qt::black));
}

TEST(PictureColours, AboutIconsUseAtMostSixteenColours) {
    for (const char* path : {":/icons/about-32.png", ":/icons/about-16.png"}) {
        const QImage image(QString::fromLatin1(path));
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_LE(DistinctColours(image), 16) << path;
        // A palette can hold entries that no pixel uses, which the count above misses, so its
        // length is checked as well.
        if (image.format() == QImage::Format_Indexed8) {
            EXPECT_LE(image.colorCount(), 16) << path;
        }
    }
}

TEST(PictureColours, HeroPagePictureIsAPaletteOfAtMost256) {
    const QImage page(QStringLiteral(":/pictures/hero-page.png"));
    ASSERT_FALSE(page.isNull());
    // The format is proof enough: its pixels are one-byte indexes, which can name no more than 256
    // colours.
    EXPECT_EQ(page.format(), QImage::Format_Indexed8);
}

TEST(PictureColours, RingPicturesAreElevenDifferentItemsOnClear) {
    QList<QImage> seen;
    for (int k = 0; k <= 10; ++k) {
        // One common format lets the alpha values and the comparison below work alike for every
        // file, however it is stored. A picture that failed to load stays null through the
        // conversion and is caught on the next line.
        const QImage image = QImage(QStringLiteral(":/ring/%1.png").arg(k)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << k;
        // A clear corner stands for the clear ground, and the count of opaque pixels shows that
        // something is drawn on it.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << k;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
        EXPECT_GT(opaque, 0) << k;
        // Each picture is compared with all those before it, which makes 55 pairs for the eleven.
        for (int j = 0; j < seen.size(); ++j) EXPECT_NE(image, seen[j]) << k << " repeats " << j;
        seen.append(image);
    }
}

}  // namespace
}  // namespace vantrel
