// What the main window does: the menus, the page switch of the tab strip,
// Ctrl+Tab and "Have All Items". Loading and saving are the codec's; the
// handlers decide when they run and with which path.
#include <QApplication>
#include <QFile>
#include <filesystem>

#include "BusyPointer.h"
#include "Controls.h"
#include "TabStrip.h"
#include "Twips.h"
#include "frmAbout.h"
#include "frmEditor.h"

namespace vantrel {
namespace {

// Where a page lies while it is in view, and where it is put away.
constexpr int kPageInViewLeft = 240;  // twips
constexpr int kPageAwayLeft = -20000;  // twips, outside the window

// Ctrl+Tab as the tab strip reports it.
constexpr int kTabKeyCode = 9;
constexpr int kCtrlOnly = 2;

std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

void frmEditor::setMessages(std::unique_ptr<Messages> messages) { messages_ = std::move(messages); }
void frmEditor::setStateStore(std::unique_ptr<StateStore> store) { store_ = std::move(store); }

// Only the page of the selected tab stays in view and takes input.
void frmEditor::tbsOptions_Click() {
    const int n = tbsOptions_->Tabs();
    for (int i = 0; i < n; ++i) {
        const int s = tbsOptions_->SelectedIndex();
        QWidget* page = picOptions(i);
        if (i == s - 1) {
            page->move(Twips(kPageInViewLeft), page->y());
            page->setEnabled(true);
        } else {
            page->move(Twips(kPageAwayLeft), page->y());
            page->setEnabled(false);
        }
    }
}

// Ctrl+Tab steps to the next tab, from the last back to the first.
void frmEditor::tbsOptions_KeyDown(int keyCode, int shift) {
    if (keyCode != kTabKeyCode || shift != kCtrlOnly) return;
    const int i = tbsOptions_->SelectedIndex();
    tbsOptions_->SetSelectedIndex(i == tbsOptions_->Tabs() ? 1 : i + 1);
}

// The item-ring buttons show the state of "Have All Items".
void frmEditor::chkItemRing_Click() {
    const int state = chkItemRing_->Value();
    for (PushCheck* item : chkItem_) item->SetValue(state);
}

// A file becomes the save target only once it has been read.
void frmEditor::mnuFileOpen_Click() {
    const std::optional<QString> chosen = OSdlg_.ShowOpen(this);
    if (!chosen) return;
    EditorFields fields = Fields();
    auto loaded = [&] {
        BusyPointer busy;
        return store_->Load(ToPath(*chosen), fields);
    }();
    if (loaded.skipped()) return;
    if (loaded.failed()) {
        messages_->Problem(this, LoadProblemText(loaded.error()));
        return;
    }
    ShowFields(fields);
    OSdlg_.setFileName(*chosen);
    loaded_ = std::move(loaded.value());
}

// Writes into the file last opened. The busy pointer is back before the
// "Saved" box comes up, so the user clicks OK with the usual pointer.
void frmEditor::mnuFileSave_Click() {
    auto saved = [&] {
        BusyPointer busy;
        return store_->Save(ToPath(OSdlg_.FileName()), Fields(), loaded_);
    }();
    if (saved.skipped()) return;
    if (saved.failed()) {
        messages_->Problem(this, SaveProblemText(saved.error()));
        return;
    }
    ShowFields(saved.value().fields);  // lists that had no selection now show "Nothing"
    loaded_ = std::move(saved.value().identity);
    messages_->Saved(this);
}

// Ends the program at once; nothing is saved or asked.
void frmEditor::mnuFileExit_Click() {
    close();
    QCoreApplication::quit();
}

void frmEditor::mnuFileAbout_Click() { frmAbout::ShowModal(this); }

}  // namespace vantrel
