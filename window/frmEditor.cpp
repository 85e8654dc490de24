#include "frmEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "Controls.h"
#include "FieldLookup.h"
#include "OpenFilter.h"
#include "TabStrip.h"
#include "Twips.h"
#include "Text.h"

namespace vantrel {
namespace fm = fieldmap;
namespace {

// ---- Layout, in twips ------------------------------------------------
// Left and Top count from the top-left corner of the container's client
// area: the window's, a page's or a frame's.

using Place = TwipsPlace;
struct Point {
    int left, top;
};
// A control array laid out from its first element, each next one `step` lower.
struct Column {
    Place first;
    int step;
    Place operator[](int index) const { return {first.left, first.top + step * index, first.width, first.height}; }
};

constexpr Point kClientArea{4575, 5415};  // width, height below the menu bar
constexpr Place kTabStrip{120, 120, 4335, 5175};

// The first three pages; the character pages follow, one per character,
// captioned with the character's name.
struct MiscPage {
    std::string_view caption;
    Place place;
};
constexpr std::array<MiscPage, 3> kMiscPages{{
    {"Misc. 1", {240, 600, 4095, 4575}},
    {"Misc. 2", {240, 480, 4095, 4575}},
    {"Misc. 3", {240, 480, 4095, 4665}},
}};
constexpr Place kCharacterPage{240, 600, 4095, 4575};
constexpr int kFirstCharacterPage = static_cast<int>(kMiscPages.size());
static_assert(kMiscPages.size() + kCharacters == frmEditor::kPages);

constexpr qreal kDefaultPoints = 8.25;

// Mana powers and weapons: a frame of push-button boxes each, on "Misc. 1".
struct BoxFrame {
    std::size_t run;  // in the codec's fm::kBoxRuns
    std::string_view frame;
    std::string_view caption;
    int page;
    Place place;
    QRgb face, text;
};
constexpr std::array<BoxFrame, 2> kBoxFrames{{
    {lookup::BoxRun(&EditorFields::chkMana), "fraMana", "Mana Power (Seed)", 0, {120, 120, 1815, 4335}, 0xBE8954, 0xD5BD91},
    {lookup::BoxRun(&EditorFields::chkWep), "fraWeapons", "Weapons", 0, {2160, 120, 1815, 4335}, 0x8B5A89, 0xCB86D5},
}};
constexpr Column kRunBoxes{{120, 360, 1575, 375}, 480};
// Only the first page is built before the first frame.
static_assert(kBoxFrames[0].page == 0 && kBoxFrames[1].page == 0);

static_assert(lookup::OneFramePerRun(fieldmap::kBoxRuns.size(), [](std::size_t run) {
    return std::count_if(kBoxFrames.begin(), kBoxFrames.end(), [run](const BoxFrame& frame) { return frame.run == run; });
}));

// The equipment lists, a frame per run, captioned as the codec's run.
struct ListFrame {
    std::size_t run;  // in the codec's fm::kEquipmentRuns
    std::string_view frame;
    int page;
    Place place;
};
constexpr std::array<ListFrame, 3> kListFrames{{
    {lookup::EquipmentRun(&EditorFields::cboArmor), "fraArmor", 1, {120, 120, 1815, 4335}},
    {lookup::EquipmentRun(&EditorFields::cboHelmet), "fraHelmet", 1, {2160, 120, 1815, 4335}},
    {lookup::EquipmentRun(&EditorFields::cboAcc), "fraAcc", 2, {2160, 120, 1815, 4335}},
}};
constexpr Column kSlotLists{{120, 240, 1575, 315}, 360};
static_assert(lookup::OneFramePerRun(fieldmap::kEquipmentRuns.size(), [](std::size_t run) {
    return std::count_if(kListFrames.begin(), kListFrames.end(), [run](const ListFrame& frame) { return frame.run == run; });
}));

// The item ring on "Misc. 3": a disabled frame of picture buttons in rows
// of four, three and four, with "Have All Items" and "GP" below it.
constexpr int kRingPage = 2;
constexpr std::string_view kRingFrame = "fraItem";
constexpr std::string_view kRingCaption = "Item Ring";
constexpr Place kRingFramePlace{120, 120, 1815, 1575};
constexpr int kRingButtonSize = 255;
constexpr std::array<Point, kRingItems> kRingButtons{{
    {240, 360}, {600, 360}, {960, 360}, {1320, 360},
    {360, 720}, {720, 720}, {1080, 720},
    {240, 1080}, {600, 1080}, {960, 1080}, {1320, 1080},
}};
constexpr const char* kRingPicture = ":/ring/%1.png";

// Character pages: a label in front of each value; a row holds one text
// box, or two (current and maximum) under a caption of its own.
struct FieldRow {
    std::size_t field;                // in the codec's fm::kCharacterFields
    std::optional<std::size_t> pair;  // the maximum's box of an HP or MP row
    std::string_view caption;         // a pair's caption; other rows show the field's
    Point label;
    Point box;
    int pairLeft;
};
using lookup::TextField;
// Rows alike on all three pages: the level, and the left column below the pools.
constexpr FieldRow kLevelRow{TextField(&EditorFields::txtLevel), {}, {}, {240, 240}, {840, 240}, 0};
constexpr FieldRow kLeftColumn[] = {
    {TextField(&EditorFields::txtStr), {}, {}, {240, 840}, {1320, 840}, 0},
    {TextField(&EditorFields::txtAgi), {}, {}, {240, 1200}, {1320, 1200}, 0},
    {TextField(&EditorFields::txtCon), {}, {}, {240, 1920}, {1320, 1920}, 0},
    {TextField(&EditorFields::txtInt), {}, {}, {240, 2280}, {1320, 2280}, 0},
    {TextField(&EditorFields::txtWis), {}, {}, {240, 2880}, {1320, 2880}, 0},
    {TextField(&EditorFields::txtHit), {}, {}, {240, 3240}, {1320, 3240}, 0},
};
// The Hero's pool and right column.
constexpr FieldRow kHeroPools[] = {
    {TextField(&EditorFields::txtHPL), TextField(&EditorFields::txtHPR), "HP", {2040, 240}, {2640, 240}, 3240},
};
constexpr FieldRow kHeroRightColumn[] = {
    {TextField(&EditorFields::txtAtt), {}, {}, {2160, 840}, {3240, 840}, 0},
    {TextField(&EditorFields::txtEva), {}, {}, {2160, 1200}, {3240, 1200}, 0},
    {TextField(&EditorFields::txtDef), {}, {}, {2160, 1920}, {3240, 1920}, 0},
    {TextField(&EditorFields::txtMag), {}, {}, {2160, 2280}, {3240, 2280}, 0},
};
// The Girl's and the Sprite's, which share one layout.
constexpr FieldRow kMagicUserPools[] = {
    {TextField(&EditorFields::txtHPL), TextField(&EditorFields::txtHPR), "HP", {2160, 240}, {2760, 240}, 3360},
    {TextField(&EditorFields::txtMPL), TextField(&EditorFields::txtMPR), "MP", {2160, 600}, {2760, 600}, 3360},
};
constexpr FieldRow kMagicUserRightColumn[] = {
    {TextField(&EditorFields::txtAtt), {}, {}, {2160, 1800}, {3240, 1800}, 0},
    {TextField(&EditorFields::txtEva), {}, {}, {2160, 2160}, {3240, 2160}, 0},
    {TextField(&EditorFields::txtDef), {}, {}, {2160, 2880}, {3240, 2880}, 0},
    {TextField(&EditorFields::txtMag), {}, {}, {2160, 3240}, {3240, 3240}, 0},
};

// A page's rows in order: the level, its pools, the left column, its right
// column; `labels` gives the `lblEditor` index of each row in that order.
struct CharacterPage {
    std::span<const FieldRow> pools;
    std::span<const FieldRow> rightColumn;
    std::span<const int> labels;
};
constexpr int kHeroLabels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int kGirlLabels[] = {23, 22, 24, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12};
constexpr int kSpriteLabels[] = {26, 27, 25, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
constexpr std::array<CharacterPage, kCharacters> kCharacterPages{{
    {kHeroPools, kHeroRightColumn, kHeroLabels},
    {kMagicUserPools, kMagicUserRightColumn, kGirlLabels},
    {kMagicUserPools, kMagicUserRightColumn, kSpriteLabels},
}};

// Every text field a character has gets one box on its page, and every
// row there one label: the window reads and fills each field through its box.
constexpr int BoxesOf(std::size_t field, int character) {
    const CharacterPage& page = kCharacterPages[static_cast<std::size_t>(character)];
    int boxes = 0;
    for (const std::span<const FieldRow> rows :
         {std::span<const FieldRow>(&kLevelRow, 1), page.pools, std::span<const FieldRow>(kLeftColumn), page.rightColumn})
        for (const FieldRow& row : rows) boxes += (row.field == field ? 1 : 0) + (row.pair == field ? 1 : 0);
    return boxes;
}
static_assert(lookup::OneBoxPerTextField(BoxesOf));
static_assert(std::all_of(kCharacterPages.begin(), kCharacterPages.end(), [](const CharacterPage& page) {
                  return page.labels.size() == 1 + page.pools.size() + std::size(kLeftColumn) + page.rightColumn.size();
              }),
              "a row of a character page has no label, or a label no row");

constexpr int kTextBoxHeight = 285;
struct BoxWidth {
    std::size_t field;  // in the codec's fm::kCharacterFields
    int width;
};
constexpr BoxWidth kBoxWidths[] = {{TextField(&EditorFields::txtLevel), 375},
                                   {TextField(&EditorFields::txtHPL), 495},
                                   {TextField(&EditorFields::txtHPR), 495},
                                   {TextField(&EditorFields::txtMPL), 495},
                                   {TextField(&EditorFields::txtMPR), 495}};
constexpr int kOtherBoxWidth = 615;

// The Hero's page shows his picture; the magic users' pages a magic box.
constexpr std::string_view kPicture = "imgEditor";
constexpr const char* kPictureFile = ":/pictures/hero-page.png";
constexpr Place kPicturePlace{3120, 2760, 735, 855};
constexpr std::string_view kMagicBoxes = VANTREL_FIELD_NAME(chkMagic);
constexpr std::string_view kMagicCaption = "Have all Magic";
constexpr Place kMagicBox{2280, 1200, 1575, 255};

// The Tab key's round over a character page: its text boxes in this order,
// on the Girl's page backwards; the Hero has no MP boxes. The whole round
// is in SetFocusOrder().
constexpr std::size_t kCharacterFocus[] = {
    TextField(&EditorFields::txtMPL), TextField(&EditorFields::txtMPR), TextField(&EditorFields::txtLevel),
    TextField(&EditorFields::txtHPL), TextField(&EditorFields::txtHPR), TextField(&EditorFields::txtStr),
    TextField(&EditorFields::txtAgi), TextField(&EditorFields::txtCon), TextField(&EditorFields::txtInt),
    TextField(&EditorFields::txtWis), TextField(&EditorFields::txtHit), TextField(&EditorFields::txtAtt),
    TextField(&EditorFields::txtEva), TextField(&EditorFields::txtDef), TextField(&EditorFields::txtMag),
};
constexpr std::array<bool, kCharacters> kFocusBackwards{false, true, false};

// ---- The rest of the window ------------------------------------------

constexpr const char* kTitle = "Vantrel";
constexpr const char* kIconFile = ":/icons/hero.png";

// ---- Helpers ----------------------------------------------------------

// The name a control goes by: "txtHPL(1)" in an array, else its own.
QString Indexed(std::string_view name, int index) {
    return index < 0 ? Text(name) : QStringLiteral("%1(%2)").arg(Text(name)).arg(index);
}

int BoxWidthOf(std::size_t field) {
    const auto found = std::find_if(std::begin(kBoxWidths), std::end(kBoxWidths),
                                    [field](const BoxWidth& w) { return w.field == field; });
    return found == std::end(kBoxWidths) ? kOtherBoxWidth : found->width;
}

Frame* CreateFrame(QWidget* page, std::string_view name, std::string_view caption, const Place& place) {
    auto* frame = new Frame(Text(caption), page);
    frame->setObjectName(Text(name));
    frame->setGeometry(TwipsRect(place));
    return frame;
}

PushCheck* CreatePushCheck(QWidget* parent, const QString& name, const Place& place) {
    auto* box = new PushCheck(parent);
    box->setObjectName(name);
    box->setGeometry(TwipsRect(place));
    return box;
}

}  // namespace

// The first page is built at once; the other five right after the first
// frame, or sooner when anything needs them (CompleteWindow).
frmEditor::frmEditor(QWidget* parent) : QMainWindow(parent) {
    CreateClientArea();
    CreateMenus();
    CreatePages();
    CreateBoxRuns();
    ConnectSignals();
    AcceptDropsOnTheWindow();
    tbsOptions_->setFocus();
    WatchForFirstUse();
}

// The pages after the first: their controls, then the whole focus order.
void frmEditor::CreateOtherPages() {
    CreateSlotLists();
    CreateItemRing();
    CreateCharacterPages();
    SetFocusOrder();
    AcceptDropsOnTheWindow();
}

// Until the other pages are built, any input to the application builds
// them before it is delivered: no key, click, wheel, drop or composed text
// can reach a control that does not exist yet.
void frmEditor::WatchForFirstUse() { QCoreApplication::instance()->installEventFilter(this); }

bool frmEditor::eventFilter(QObject* watched, QEvent* event) {
    if (PassFilesToTheWindow(watched, event)) return true;
    // Input that can act on a control; the pointer merely passing over the
    // window (it starts under the pointer, centred) does not count.
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::Drop:
            CompleteWindow();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmEditor::CompleteWindow() const {
    if (complete_) return;
    // Building adds controls but changes no value the window shows: to
    // its users the window is the same before and after.
    auto* self = const_cast<frmEditor*>(this);
    self->complete_ = true;
    QCoreApplication::instance()->removeEventFilter(self);
    self->CreateOtherPages();
    // Controls added to a page already shown stay hidden until shown.
    for (std::size_t i = 1; i < picOptions_.size(); ++i)
        for (QWidget* control : picOptions_[i]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->show();
}

bool frmEditor::focusNextPrevChild(bool next) {
    CompleteWindow();
    return QMainWindow::focusNextPrevChild(next);
}

frmEditor::~frmEditor() {
    if (!complete_) QCoreApplication::instance()->removeEventFilter(this);
}

void frmEditor::CreateClientArea() {
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowIcon(QIcon(QString::fromUtf8(kIconFile)));
    // A fixed border: minimize and close, no maximize, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // One face for the menu bar and the pages alike.
    setFont(SansSerifFont(kDefaultPoints));
    client_ = new QWidget(this);
    client_->setFixedSize(TwipsSize(kClientArea.left, kClientArea.top));
    setCentralWidget(client_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    OSdlg_.SetFilter(OpenFilter());
}

void frmEditor::CreateMenus() {
    // A row without a caption is a separator; one without an action opens a
    // menu whose items follow it.
    struct MenuRow {
        const char* name;
        const char* caption;
        const char* shortcut;
        QAction* frmEditor::*action;
    };
    static constexpr MenuRow kMenus[] = {
        {"mnuFile", "&File", nullptr, nullptr},
        {"mnuFileOpen", "&Open", "Ctrl+O", &frmEditor::mnuFileOpen_},
        {"mnuFileSave", "&Save", "Ctrl+S", &frmEditor::mnuFileSave_},
        {"mnuFileSep", nullptr, nullptr, nullptr},
        {"mnuFileExit", "&Exit", nullptr, &frmEditor::mnuFileExit_},
        {"mnuHelp", "&Help", nullptr, nullptr},
        {"mnuFileHelp", "&Help", nullptr, &frmEditor::mnuFileHelp_},
        {"mnuHelpSep", nullptr, nullptr, nullptr},
        {"mnuFileAbout", "&About", nullptr, &frmEditor::mnuFileAbout_},
    };
    QMenu* menu = nullptr;
    for (const MenuRow& row : kMenus) {
        if (!row.caption) {
            menu->addSeparator()->setObjectName(QString::fromUtf8(row.name));
        } else if (!row.action) {
            menu = menuBar()->addMenu(QString::fromUtf8(row.caption));
            menu->setObjectName(QString::fromUtf8(row.name));
        } else {
            QAction* action = menu->addAction(QString::fromUtf8(row.caption));
            action->setObjectName(QString::fromUtf8(row.name));
            if (row.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut), QKeySequence::PortableText));
            this->*row.action = action;
        }
    }
}

void frmEditor::CreatePages() {
    tbsOptions_ = new TabStrip(client_);
    tbsOptions_->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions_->setGeometry(TwipsRect(kTabStrip));
    for (int i = 0; i < kPages; ++i) {
        const bool misc = i < kFirstCharacterPage;
        const QString caption = misc ? Text(kMiscPages[static_cast<std::size_t>(i)].caption)
                                     : Text(fm::kCharacterRecords[static_cast<std::size_t>(i - kFirstCharacterPage)].name);
        tbsOptions_->AddTab(caption);

        // A borderless container lying over the strip's framed area, in the
        // colour the platform gives that area.
        auto* page = new QWidget(client_);
        page->setObjectName(Indexed("picOptions", i));
        page->setAccessibleName(caption);
        QPalette colours = page->palette();
        colours.setColor(QPalette::Window, tbsOptions_->PaneColour());
        page->setPalette(colours);
        page->setAutoFillBackground(true);
        page->setFocusPolicy(Qt::StrongFocus);
        page->setGeometry(TwipsRect(misc ? kMiscPages[static_cast<std::size_t>(i)].place : kCharacterPage));
        picOptions_[static_cast<std::size_t>(i)] = page;
        pageLeft_[static_cast<std::size_t>(i)] = page->x();
    }
    // One above the other, the first page uppermost.
    for (auto page = picOptions_.rbegin(); page != picOptions_.rend(); ++page) (*page)->raise();
}

void frmEditor::CreateBoxRuns() {
    for (const BoxFrame& row : kBoxFrames) {
        const std::size_t r = row.run;
        const fm::BoxRun& run = fm::kBoxRuns[r];
        Frame* frame = CreateFrame(picOptions_[static_cast<std::size_t>(row.page)], row.frame, row.caption, row.place);
        for (std::size_t k = 0; k < kBoxesPerRun; ++k) {
            PushCheck* box = CreatePushCheck(frame, Indexed(run.name, static_cast<int>(k)), kRunBoxes[static_cast<int>(k)]);
            box->setText(Text(run.captions[k]));
            box->setFont(SansSerifFont(kDefaultPoints, true));
            box->SetColours(QColor::fromRgb(row.face), QColor::fromRgb(row.text));
            boxRuns_[r][k] = box;
        }
    }
}

void frmEditor::CreateSlotLists() {
    for (const ListFrame& row : kListFrames) {
        const std::size_t r = row.run;
        const fm::EquipmentRun& run = fm::kEquipmentRuns[r];
        Frame* frame = CreateFrame(picOptions_[static_cast<std::size_t>(row.page)], row.frame, run.caption, row.place);
        for (int k = 0; k < kSlots; ++k) {
            auto* list = new SlotCombo(run.items, frame);
            list->setObjectName(Indexed(run.name, k));
            // A screen reader on Linux reads an editable list's text as its
            // name: the description, and the name of the text part that
            // takes the focus, tell the 33 lists apart.
            const QString name = SlotName(SlotRef{r, k});
            list->setAccessibleName(name);
            list->setAccessibleDescription(name);
            list->lineEdit()->setAccessibleName(name);
            list->setGeometry(TwipsRect(kSlotLists[k]));
            slotLists_[r][static_cast<std::size_t>(k)] = list;
        }
    }
}

void frmEditor::CreateItemRing() {
    QWidget* page = picOptions_[kRingPage];
    // The ring only shows what "Have All Items" will write: its frame takes
    // no input, and its buttons no focus.
    Frame* frame = CreateFrame(page, kRingFrame, kRingCaption, kRingFramePlace);
    frame->setEnabled(false);
    for (std::size_t k = 0; k < kRingItems; ++k) {
        const Point at = kRingButtons[k];
        PushCheck* button =
            CreatePushCheck(frame, Indexed("chkItem", static_cast<int>(k)), {at.left, at.top, kRingButtonSize, kRingButtonSize});
        button->setFocusPolicy(Qt::NoFocus);
        button->SetPicture(QPixmap(QString::fromUtf8(kRingPicture).arg(k)));
        const QString item = Text(fm::kRingItemTable[k].name);
        button->setToolTip(item);
        button->setAccessibleName(item);
        chkItem_[k] = button;
    }

    // "Have All Items" and "GP": white on black, bold.
    struct Single {
        const char* name;
        const char* caption;
        const char* toolTip;
        qreal points;
        Place place;
        PushCheck* frmEditor::*box;
    };
    static constexpr Single kSingles[] = {
        {VANTREL_FIELD_NAME(chkItemRing), "Have All Items", nullptr, kDefaultPoints, {120, 1800, 1815, 375},
         &frmEditor::chkItemRing_},
        {VANTREL_FIELD_NAME(chkMoney), "GP", "Max Money", 24, {120, 2400, 1815, 615}, &frmEditor::chkMoney_},
    };
    for (const Single& row : kSingles) {
        PushCheck* box = CreatePushCheck(page, QString::fromUtf8(row.name), row.place);
        box->setText(QString::fromUtf8(row.caption));
        if (row.toolTip) box->setToolTip(QString::fromUtf8(row.toolTip));
        box->setFont(SansSerifFont(row.points, true));
        box->SetColours(Qt::black, Qt::white);
        this->*row.box = box;
    }
    connect(chkItemRing_, &QAbstractButton::toggled, this, &frmEditor::chkItemRing_Click);
}

TextBox* frmEditor::CreateTextBox(QWidget* page, std::size_t f, int character, int left, int top) {
    const fm::CharacterField& field = fm::kCharacterFields[f];
    auto* box = new TextBox(page);
    box->setObjectName(Indexed(field.name, fm::ArrayIndex(field, character).value_or(-1)));
    box->SetMaxChars(field.maxChars);
    box->setGeometry(TwipsRect(left, top, BoxWidthOf(f), kTextBoxHeight));
    box->setAccessibleName(
        QStringLiteral("%1 %2").arg(Text(fm::kCharacterRecords[static_cast<std::size_t>(character)].name), Text(field.caption)));
    textBoxes_[f][static_cast<std::size_t>(character)] = box;
    return box;
}

void frmEditor::CreateCharacterPages() {
    for (int c = 0; c < kCharacters; ++c) {
        const CharacterPage& layout = kCharacterPages[static_cast<std::size_t>(c)];
        QWidget* page = picOptions_[static_cast<std::size_t>(kFirstCharacterPage + c)];
        std::size_t r = 0;
        for (const std::span<const FieldRow> rows :
             {std::span<const FieldRow>(&kLevelRow, 1), layout.pools, std::span<const FieldRow>(kLeftColumn), layout.rightColumn}) {
            for (const FieldRow& row : rows) {
                const std::string_view caption = row.caption.empty() ? fm::kCharacterFields[row.field].caption : row.caption;
                auto* label = new QLabel(Text(caption) + QLatin1Char(':'), page);
                label->setObjectName(Indexed("lblEditor", layout.labels[r++]));
                label->move(TwipsPoint(row.label.left, row.label.top));
                label->adjustSize();  // one line, as wide as its caption
                label->setBuddy(CreateTextBox(page, row.field, c, row.box.left, row.box.top));
                if (row.pair) CreateTextBox(page, *row.pair, c, row.pairLeft, row.box.top);
            }
        }

        if (const auto magicUser = fm::kCharacterRecords[static_cast<std::size_t>(c)].mpIndex) {
            auto* magic = new QCheckBox(Text(kMagicCaption), page);
            magic->setObjectName(Indexed(kMagicBoxes, *magicUser));
            magic->setAccessibleName(
                QStringLiteral("%1 %2").arg(Text(fm::kCharacterRecords[static_cast<std::size_t>(c)].name), Text(kMagicCaption)));
            magic->setGeometry(TwipsRect(kMagicBox));
            chkMagic_[static_cast<std::size_t>(*magicUser)] = magic;
        } else {
            auto* picture = new QLabel(page);
            picture->setObjectName(Text(kPicture));
            picture->setAccessibleName(Text(fm::kCharacterRecords[static_cast<std::size_t>(c)].name));
            picture->setPixmap(QPixmap(QString::fromUtf8(kPictureFile)));
            picture->setScaledContents(true);  // stretched to fill its box
            picture->setGeometry(TwipsRect(kPicturePlace));
        }
    }
}

// The Tab key's round: the strip, then each page followed by its
// controls, and last of all the magic boxes and "Have All Items".
void frmEditor::SetFocusOrder() {
    std::vector<QWidget*> order{tbsOptions_};
    for (int p = 0; p < kPages; ++p) {
        order.push_back(picOptions_[static_cast<std::size_t>(p)]);
        for (const BoxFrame& row : kBoxFrames)
            if (row.page == p) order.insert(order.end(), boxRuns_[row.run].begin(), boxRuns_[row.run].end());
        for (const ListFrame& row : kListFrames)
            if (row.page == p) order.insert(order.end(), slotLists_[row.run].begin(), slotLists_[row.run].end());
        if (p == kRingPage) order.push_back(chkMoney_);
        if (p >= kFirstCharacterPage) {
            const int c = p - kFirstCharacterPage;
            std::vector<std::size_t> fields(std::begin(kCharacterFocus), std::end(kCharacterFocus));
            if (kFocusBackwards[static_cast<std::size_t>(c)]) std::reverse(fields.begin(), fields.end());
            for (const std::size_t f : fields)
                if (TextBox* box = textBoxes_[f][static_cast<std::size_t>(c)]) order.push_back(box);
        }
    }
    order.insert(order.end(), chkMagic_.begin(), chkMagic_.end());
    order.push_back(chkItemRing_);
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void frmEditor::ConnectSignals() {
    // The menus and the tab strip; "Have All Items" is connected when its
    // page is built, and the other controls need no connections of the window's.
    connect(tbsOptions_, &TabStrip::Click, this, &frmEditor::tbsOptions_Click);
    connect(tbsOptions_, &TabStrip::KeyDown, this, &frmEditor::tbsOptions_KeyDown);
    connect(mnuFileOpen_, &QAction::triggered, this, &frmEditor::mnuFileOpen_Click);
    connect(mnuFileSave_, &QAction::triggered, this, &frmEditor::mnuFileSave_Click);
    connect(mnuFileExit_, &QAction::triggered, this, &frmEditor::mnuFileExit_Click);
    connect(mnuFileAbout_, &QAction::triggered, this, &frmEditor::mnuFileAbout_Click);
}

void frmEditor::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centred on the screen the first time it appears; left where the user
    // puts it afterwards.
    if (placement_ != Placement::NotShown || event->spontaneous()) return;
    CentreOnScreen();
    placement_ = frameGeometry() == geometry() ? Placement::AwaitingFrame : Placement::Placed;
}

bool frmEditor::event(QEvent* event) {
    // Under a window manager the frame comes after the window is shown, by
    // the first paint at the latest: then the frame, title bar included,
    // is centred instead of the window's own area.
    const auto type = event->type();
    // The other pages are built as soon as the first frame is out.
    if (type == QEvent::Paint && !complete_ && !completionQueued_) {
        completionQueued_ = true;
        QTimer::singleShot(0, this, [this] { CompleteWindow(); });
    }
    if (placement_ == Placement::AwaitingFrame &&
        (type == QEvent::Paint || type == QEvent::Move || type == QEvent::WindowActivate) &&
        frameGeometry() != geometry()) {
        placement_ = Placement::Placed;
        CentreOnScreen();
    }
    return QMainWindow::event(event);
}

void frmEditor::CentreOnScreen() {
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());  // a window's position is its frame's
}

// ---- Binding -----------------------------------------------------------

// What a slot list shows while its byte names no entry of its table.
constexpr std::string_view kEquippedText = "Equipped";

template <class FieldSet, class TextFn, class SlotFn, class CheckFn>
void frmEditor::VisitFields(FieldSet& fields, TextFn text, SlotFn slot, CheckFn check) const {
    for (std::size_t f = 0; f < fm::kCharacterFields.size(); ++f)
        for (int c = 0; c < kCharacters; ++c)
            if (auto* value = fm::TextOf(fields, fm::kCharacterFields[f], c)) text(*textBoxes_[f][static_cast<std::size_t>(c)], *value);
    for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
        for (std::size_t k = 0; k < kSlots; ++k) slot(*slotLists_[r][k], (fields.*fm::kEquipmentRuns[r].lists)[k]);
    for (std::size_t r = 0; r < fm::kBoxRuns.size(); ++r)
        for (std::size_t k = 0; k < kBoxesPerRun; ++k) check(*boxRuns_[r][k], (fields.*fm::kBoxRuns[r].boxes)[k]);
    check(*chkItemRing_, fields.chkItemRing);
    check(*chkMoney_, fields.chkMoney);
    for (std::size_t m = 0; m < kMagicUsers; ++m) check(*chkMagic_[m], fields.chkMagic[m]);
}

EditorFields frmEditor::Fields() const {
    CompleteWindow();
    EditorFields fields;
    VisitFields(
        fields, [](const TextBox& box, std::string& value) { value = box.text().toStdString(); },
        [](const SlotCombo& list, Slot& value) { value = list.Slot().selected; },
        [](const QAbstractButton& box, bool& value) { value = box.isChecked(); });
    return fields;
}

// The item-ring buttons follow "Have All Items" through its click handler.
void frmEditor::ShowFields(const EditorFields& fields) {
    CompleteWindow();
    VisitFields(
        fields, [](TextBox& box, const std::string& value) { box.setText(QString::fromStdString(value)); },
        [](SlotCombo& list, const Slot& value) { list.SetSlot({value, value ? std::string() : std::string(kEquippedText)}); },
        [](QAbstractButton& box, bool value) { box.setChecked(value); });
}

void frmEditor::SelectFirst(const std::vector<SlotRef>& lists) {
    CompleteWindow();
    for (const SlotRef& list : lists) slotLists_[list.run][static_cast<std::size_t>(list.slot)]->SetSlot({0, {}});
}

}  // namespace vantrel
