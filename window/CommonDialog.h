// The open-file dialog of the main window, `OSdlg`: a filter in the
// "description|pattern|" form, the path of the file last opened, as the
// system names it (see PathText.h), and the folder the dialog starts in,
// that file's, kept in the program's settings for the next run. The dialog
// itself is shown by a FileChooser, so tests can replace it.
#pragma once

#include <QAbstractFileIconProvider>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace vantrel {

// What the open dialog is asked for: its filter in Qt's form, the entry of
// it selected at first (none: the first), and the folder it starts in
// (none: Qt's choice).
struct OpenRequest {
    QString nameFilter;
    QString selectedFilter;
    std::filesystem::path folder;
};

// Shows a modal open-file dialog. Nothing when the user cancels or the
// dialog fails; otherwise the chosen file's full path.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::filesystem::path> ChooseFileToOpen(QWidget* owner, const OpenRequest& request) = 0;
};

// Icons and type names for the open dialog's list, decided by the file's
// name alone. Qt's own provider asks QMimeDatabase about a file's content,
// which opens it: a pipe, or a file on a mount that does not answer, then
// holds up the listing.
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// The platform's file dialog, modal to its owner, existing files only; Qt's
// own dialog lists files with a NameOnlyIconProvider, takes a file whose
// name is not UTF-8 by the name it shows (PathOfShownName), and adds the
// emulators' state folders this machine has (StateFolders) to its sidebar;
// a platform's dialog keeps its own places.
class DialogFileChooser final : public FileChooser {
public:
    std::optional<std::filesystem::path> ChooseFileToOpen(QWidget* owner, const OpenRequest& request) override;
};

// The folders where the emulators keep their states by default, those of
// them that exist, under the user's home: RetroArch's (also as Flathub
// installs it), Snes9x's two, Mesen2's, ZSNES's and higan's.
std::vector<std::filesystem::path> StateFolders();

// "Text|*.txt|All|*.*|" becomes "Text (*.txt);;All (*.*)". Patterns split
// by ";" are joined by spaces, as Qt expects; a description without a
// pattern is dropped.
QString NameFilterFromFilter(const QString& filter);

// Whether one of the filter's patterns takes `fileName`, in any case.
bool FilterTakes(const QString& filter, const QString& fileName);

// The first entry of the filter that takes `fileName`, in Qt's form; none
// when none does.
QString EntryTaking(const QString& filter, const QString& fileName);

class CommonDialog {
public:
    explicit CommonDialog(std::unique_ptr<FileChooser> chooser = std::make_unique<DialogFileChooser>());

    const QString& Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

    // The full path of the file last opened; empty until one is. Setting
    // it keeps it in the program's settings, for the next run's InitDir().
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path fileName);

    // The folder the dialog starts in: FileName()'s, or before a file is
    // opened that of the file last opened in an earlier run; empty when
    // none was.
    std::filesystem::path InitDir() const;

    // Asks for a file to open, starting in InitDir() with the first entry
    // of the filter that lists the file last opened, so that the files of
    // its kind show. FileName() is left alone: the caller sets it once the
    // file has been read.
    std::optional<std::filesystem::path> ShowOpen(QWidget* owner);

    void SetChooser(std::unique_ptr<FileChooser> chooser);

private:
    // FileName(), or before a file is opened the one the settings keep.
    std::filesystem::path LastFile() const;

    std::unique_ptr<FileChooser> chooser_;
    QString filter_;
    std::filesystem::path fileName_;
};

}  // namespace vantrel
