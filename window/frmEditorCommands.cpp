// What the main window does: the menus, the page switch of the tab strip,
// Ctrl+Tab and "Have All Items". Loading and saving are the codec's; the
// handlers decide when they run and with which path.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "BusyPointer.h"
#include "CommonDialog.h"
#include "Controls.h"
#include "OpenFilter.h"
#include "PathText.h"
#include "TabStrip.h"
#include "Twips.h"
#include "frmAbout.h"
#include "frmEditor.h"
#include "frmSlot.h"

namespace vantrel {
namespace {

// Where a page is put away: outside the window. In view it lies where the
// layout table puts it.
constexpr int kPageAwayLeft = -20000;  // twips

// The file is only read, so a drop is taken as a copy or a link, never as
// a move that would let its source delete the file.
std::optional<Qt::DropAction> ReadingAction(Qt::DropActions possible) {
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction})
        if (possible.testFlag(action)) return action;
    return std::nullopt;
}

}  // namespace

void frmEditor::SetMessages(std::unique_ptr<Messages> messages) { messages_ = std::move(messages); }
void frmEditor::SetStateStore(std::unique_ptr<StateStore> store) { store_ = std::move(store); }

// Only the page of the selected tab stays in view and takes input.
void frmEditor::tbsOptions_Click() {
    const int selected = tbsOptions_->SelectedIndex();
    for (int i = 0; i < tbsOptions_->Tabs(); ++i) {
        QWidget* page = picOptions(i);
        const bool inView = i == selected - 1;
        page->move(inView ? pageLeft_[static_cast<std::size_t>(i)] : PixelsFromTwips(kPageAwayLeft), page->y());
        page->setEnabled(inView);
    }
}

// Ctrl+Tab steps to the next tab, from the last back to the first.
void frmEditor::tbsOptions_KeyDown(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Ctrl alone: Shift (Backtab is Shift+Tab) or Alt with it does nothing.
    const auto held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key != Qt::Key_Tab || held != Qt::ControlModifier) return;
    const int i = tbsOptions_->SelectedIndex();
    tbsOptions_->SetSelectedIndex(i == tbsOptions_->Tabs() ? 1 : i + 1);
}

// The item-ring buttons show the state of "Have All Items".
void frmEditor::chkItemRing_Click() {
    const int state = chkItemRing_->Value();
    for (PushCheck* item : chkItem_) item->SetValue(state);
}

// A cancelled or failed dialog changes nothing.
void frmEditor::mnuFileOpen_Click() {
    const std::optional<std::filesystem::path> chosen = OSdlg_.ShowOpen(this);
    if (!chosen) return;
    OpenState(*chosen);
}

Result<FileIdentity> frmEditor::LoadWhileBusy(const std::filesystem::path& path, EditorFields& fields,
                                              std::string_view slot) {
    BusyPointer busy;
    return store_->Load(path, fields, slot);
}

// A file becomes the save target only once it has been read. Of an
// archive of several slots, the user picks one first; Cancel changes
// nothing.
void frmEditor::OpenState(const std::filesystem::path& path) {
    EditorFields fields = Fields();
    auto loaded = LoadWhileBusy(path, fields, {});
    if (loaded.failed() && loaded.error().kind == ErrorKind::SlotNeeded) {
        const std::optional<std::string> slot = frmSlot::Choose(this, path, loaded.error().slotNames);
        if (!slot) return;
        loaded = LoadWhileBusy(path, fields, *slot);
    }
    if (loaded.skipped()) return;
    if (loaded.failed()) {
        messages_->Problem(this, LoadProblemText(loaded.error()));
        return;
    }
    ShowFields(fields);
    OSdlg_.SetFileName(path);
    loaded_ = std::move(loaded.value());
    backupDue_ = true;
    savedPartWay_ = false;
}

void frmEditor::OpenStateLater(const std::filesystem::path& path) {
    QMetaObject::invokeMethod(this, [this, path] { OpenState(path); }, Qt::QueuedConnection);
}

// ---- Drag and drop ---------------------------------------------------------

// Text boxes and lists keep taking dropped text, within their limits; a
// dragged file passes them by and reaches the window, wherever the pointer
// is, so that it is never taken as its name in text.
void frmEditor::AcceptDropsOnTheWindow() {
    for (QWidget* control : findChildren<QWidget*>())
        if (control->acceptDrops()) control->installEventFilter(this);
    setAcceptDrops(true);
}

// A drag of files over a control is left to the window: Qt offers a
// drag that a control ignores to the control's parents in turn.
bool frmEditor::PassFilesToTheWindow(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::DragEnter || !watched->isWidgetType() || watched == this ||
        !isAncestorOf(static_cast<QWidget*>(watched)))
        return false;
    auto* enter = static_cast<QDragEnterEvent*>(event);
    if (enter->mimeData() == nullptr || !enter->mimeData()->hasUrls()) return false;
    enter->ignore();
    return true;
}

// Exactly one URL, naming a local file that exists and that the open
// dialog's state entries list. Several files are refused rather than one
// picked: which one a file manager puts first is not the user's choice.
std::optional<std::filesystem::path> frmEditor::DroppedState(const QMimeData* data) const {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const std::filesystem::path file = PathOfUrl(urls.front());
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || !FilterTakes(StateFilter(), ShownName(file.filename())))
        return std::nullopt;
    return file;
}

// Takes the drop when it carries a state file, and gives that file;
// otherwise refuses it, and the pointer shows that nothing can be dropped.
std::optional<std::filesystem::path> frmEditor::TakeDrop(QDropEvent* event) const {
    event->ignore();
    const std::optional<std::filesystem::path> path = DroppedState(event->mimeData());
    const std::optional<Qt::DropAction> action = ReadingAction(event->possibleActions());
    if (!path || !action) return std::nullopt;
    event->setDropAction(*action);
    event->accept();
    return path;
}

void frmEditor::dragEnterEvent(QDragEnterEvent* event) { TakeDrop(event); }

// Opened once the drop is over, so that the file manager is not held up
// by a message about the file.
void frmEditor::dropEvent(QDropEvent* event) {
    if (const std::optional<std::filesystem::path> path = TakeDrop(event)) OpenStateLater(*path);
}

// Writes into the file last opened, the first time after a copy of it as
// it was opened (in the user's state folder, BackupFolder::Default()). The
// busy pointer is back before any box comes up, so the user answers it
// with the usual pointer.
void frmEditor::mnuFileSave_Click() {
    const std::filesystem::path path = OSdlg_.FileName();
    const EditorFields fields = Fields();
    FileIdentity against = loaded_;
    for (;;) {
        auto saved = [&] {
            BusyPointer busy;
            const BackupFolder backups;
            return store_->Save(path, fields, against, backupDue_ ? &backups : nullptr);
        }();
        if (saved.skipped()) return;
        if (saved.ok()) {
            SelectFirst(saved.value().listsAtFirst);  // lists that had no selection now show "Nothing"
            // A save that changed no byte kept no copy: the next one will.
            if (saved.value().identity.span != against.span) backupDue_ = false;
            savedPartWay_ = false;
            loaded_ = std::move(saved.value().identity);
            messages_->Saved(this);
            return;
        }
        if (saved.error().kind != ErrorKind::ChangedSinceOpened) {
            if (saved.error().kind == ErrorKind::FailedPartWay) savedPartWay_ = true;
            messages_->Problem(this, SaveProblemText(saved.error()));
            return;
        }
        if (!messages_->AskOverwrite(this, ChangedOnDiskText(path, saved.error().replaced, savedPartWay_))) return;
        // What the file holds now is not what the copy kept holds.
        backupDue_ = true;
        // Overwrite: the file as it is now, the same slot of an archive of
        // slots, is what the save checks against.
        auto now = [&] {
            BusyPointer busy;
            return store_->Identify(path, against.format.slot);
        }();
        if (!now.ok()) {
            messages_->Problem(this, SaveProblemText(now.error()));
            return;
        }
        against = std::move(now.value());
    }
}

// Ends the program at once; nothing is saved or asked.
void frmEditor::mnuFileExit_Click() {
    close();
    QCoreApplication::quit();
}

void frmEditor::mnuFileAbout_Click() { frmAbout::ShowModal(this); }

}  // namespace vantrel
