// The main window: a tab strip whose six pages hold the editor fields, a
// File and a Help menu, and the open-file dialog `OSdlg`. The control
// names are explained in docs/glossary.md.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <filesystem>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CommonDialog.h"
#include "EditorFields.h"
#include "FieldMap.h"
#include "Messages.h"
#include "StateStore.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QShowEvent;

namespace vantrel {

class PushCheck;
class SlotCombo;
class TabStrip;
class TextBox;

class frmEditor : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPages = 6;

    explicit frmEditor(QWidget* parent = nullptr);
    ~frmEditor() override;

    // Every editor field as its control shows it.
    EditorFields Fields() const;
    // Puts every editor field into its control.
    void ShowFields(const EditorFields& fields);
    // Selects the first entry of each of these lists.
    void SelectFirst(const std::vector<SlotRef>& lists);

    // Controls the commands work on.
    TabStrip* tbsOptions() const { return tbsOptions_; }
    QWidget* picOptions(int index) const {
        CompleteWindow();
        return picOptions_.at(static_cast<std::size_t>(index));
    }
    PushCheck* chkItemRing() const {
        CompleteWindow();
        return chkItemRing_;
    }
    PushCheck* chkItem(int index) const {
        CompleteWindow();
        return chkItem_.at(static_cast<std::size_t>(index));
    }
    CommonDialog& OSdlg() { return OSdlg_; }
    // Where loading and saving report; message boxes unless replaced.
    void SetMessages(std::unique_ptr<Messages> messages);
    // What loads and saves state files; the codec unless replaced.
    void SetStateStore(std::unique_ptr<StateStore> store);
    QAction* mnuFileOpen() const { return mnuFileOpen_; }
    QAction* mnuFileSave() const { return mnuFileSave_; }
    QAction* mnuFileAbout() const { return mnuFileAbout_; }

    // Opens the state file at `path` as File > Open does with a chosen file:
    // its values are shown and it becomes the save target, or a message
    // says why it could not be read and nothing changes.
    void OpenState(const std::filesystem::path& path);
    // The same, from the event loop once the events already queued are
    // handled: at start-up after the window is shown, after a drop has ended.
    void OpenStateLater(const std::filesystem::path& path);

    // Any control by its name, arrays with the index in brackets: "txtHPL(1)".
    template <class T>
    T* control(const QString& objectName) const {
        CompleteWindow();
        return findChild<T*>(objectName);
    }

    // Builds whatever of the window is not built yet; the control accessors
    // above call it, and so do input, the first frame and the focus moving on.
    void CompleteWindow() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Steps of the constructor.
    void CreateClientArea();
    void CreateMenus();
    void CreatePages();
    void CreateBoxRuns();
    void CreateSlotLists();
    void CreateItemRing();
    void CreateCharacterPages();
    void SetFocusOrder();
    void ConnectSignals();
    void CreateOtherPages();
    void WatchForFirstUse();

    // A text box of field `f` of the codec's fm::kCharacterFields.
    TextBox* CreateTextBox(QWidget* page, std::size_t f, int character, int left, int top);

    // Calls text(box, value), slot(list, value) and check(box, value) for
    // every control and its field in `fields`: the one walk behind both
    // Fields() and ShowFields().
    template <class FieldSet, class TextFn, class SlotFn, class CheckFn>
    void VisitFields(FieldSet& fields, TextFn text, SlotFn slot, CheckFn check) const;

    // ==== Commands and events ===========================================
    // The handlers of the menus, the tab strip and "Have All Items" are
    // declared here and defined in frmEditorCommands.cpp; ConnectSignals()
    // connects the menus and the tab strip, and "Have All Items" is
    // connected when its page is built.
    void tbsOptions_Click();
    void tbsOptions_KeyDown(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void chkItemRing_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileExit_Click();
    void mnuFileAbout_Click();
    // A state file dragged from a file manager opens; any other drop is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The one state file a drop carries, if it carries one.
    std::optional<std::filesystem::path> DroppedState(const QMimeData* data) const;
    std::optional<std::filesystem::path> TakeDrop(QDropEvent* event) const;
    // Dragged files reach the window itself, never one of its controls.
    void AcceptDropsOnTheWindow();
    bool PassFilesToTheWindow(QObject* watched, QEvent* event);

    // The store's load of `path` into `fields`, under the busy pointer.
    Result<FileIdentity> LoadWhileBusy(const std::filesystem::path& path, EditorFields& fields, std::string_view slot);

    std::unique_ptr<Messages> messages_ = std::make_unique<BoxMessages>();
    std::unique_ptr<StateStore> store_ = std::make_unique<CodecStore>();
    FileIdentity loaded_;  // of the file in OSdlg's FileName, as last read or written
    // The next save keeps a copy of the file first: from its opening until
    // a save changes it, and again once the user overwrites what another
    // program wrote.
    bool backupDue_ = false;
    // The last save into the file stopped part of the way (FailedPartWay):
    // a change found on disk may be its own.
    bool savedPartWay_ = false;

    // ==== End of commands and events ====================================

    static constexpr std::size_t kBoxesPerRun = std::tuple_size_v<decltype(fieldmap::BoxRun::captions)>;

    QWidget* client_ = nullptr;
    QAction* mnuFileOpen_ = nullptr;
    QAction* mnuFileSave_ = nullptr;
    QAction* mnuFileExit_ = nullptr;
    QAction* mnuFileHelp_ = nullptr;
    QAction* mnuFileAbout_ = nullptr;
    TabStrip* tbsOptions_ = nullptr;
    std::array<QWidget*, kPages> picOptions_{};
    std::array<int, kPages> pageLeft_{};  // where each page lies in view, in pixels

    // Indexed like the codec's tables: [field][character] (null where the
    // character has no such field), [run][slot], [run][box].
    std::array<std::array<TextBox*, kCharacters>, fieldmap::kCharacterFields.size()> textBoxes_{};
    std::array<std::array<SlotCombo*, kSlots>, fieldmap::kEquipmentRuns.size()> slotLists_{};
    std::array<std::array<PushCheck*, kBoxesPerRun>, fieldmap::kBoxRuns.size()> boxRuns_{};
    PushCheck* chkItemRing_ = nullptr;
    PushCheck* chkMoney_ = nullptr;
    std::array<QCheckBox*, kMagicUsers> chkMagic_{};
    std::array<PushCheck*, kRingItems> chkItem_{};

    CommonDialog OSdlg_;
    bool complete_ = false;  // all six pages built
    bool completionQueued_ = false;
    // Centred on the screen when first shown, and again once, when the
    // window manager has put its frame round the window.
    enum class Placement { NotShown, AwaitingFrame, Placed };
    Placement placement_ = Placement::NotShown;
    void CentreOnScreen();
};

}  // namespace vantrel
