/*
 * Asks the user for a file to open and remembers the last one in the program's settings. ShowOpen
 * works out that last file, derives the starting folder and the preselected filter entry from it,
 * and passes both to the chooser with the whole filter in Qt's form. The path that comes back is
 * only returned; the next question starts from it once SetFileName has been called. File names
 * pass through Qt as shown text, so several steps here turn that text back into the path the
 * system knows.
 */
#include "CommonDialog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <string_view>
#include <system_error>

#include "PathText.h"

namespace vantrel {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    // A folder is settled first, so that one named like "a.zip" does not get a file type's icon.
    if (info.isDir()) return icon(Folder);
    // Only the bare name goes in and only its extension is matched, which keeps the database from
    // opening the file.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isDir()) return QAbstractFileIconProvider::type(info);  // "Folder" or "Drive", without reading it
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

namespace {

// The link itself is looked at, not its target, so a dangling link counts as existing. A failed
// look-up counts as not existing.
bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Qt's own dialog refuses a file whose name is not UTF-8 as missing, since
// the name it holds is not the file's; the file is taken when the name
// shown leads to it alone. A folder is still entered as Qt enters it.
class OpenDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && !QFileInfo::exists(files.front())) {
            std::error_code error;
            const std::optional<std::filesystem::path> found = PathOfShownName(files.front());
            // When the kind cannot be read, is_directory gives false and the path is taken as a
            // file.
            if (found && !std::filesystem::is_directory(*found, error)) {
                // Skips QFileDialog's own accept, which would look for the shown name and refuse
                // it.
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// The emulators' folders for states, under the user's home: RetroArch's,
// as its own package and as Flathub install it; the Snes9x program's, new
// and old; Mesen2's; ZSNES's; and higan's folder of games, each game's
// states in its own.
constexpr std::string_view kStateFolders[] = {
    ".config/retroarch/states",
    ".var/app/org.libretro.RetroArch/config/retroarch/states",
    ".snes9x/savestate",
    ".snes9x/snapshots",
    ".config/Mesen2/SaveStates",
    ".zsnes",
    "Emulation/Super Famicom",
};

// Where the settings keep the file last opened: its name's bytes, as the
// system has them.
constexpr const char* kOrganisation = "Vantrel";
constexpr const char* kApplication = "Vantrel";
constexpr const char* kFileKey = "OpenDialog/LastFile";

// Callers use the result as a temporary, whose destructor writes a changed value out.
QSettings Settings() { return QSettings(QString::fromUtf8(kOrganisation), QString::fromUtf8(kApplication)); }

#ifdef _WIN32
QVariant SettingOf(const std::filesystem::path& path) { return QString::fromStdWString(path.native()); }
std::filesystem::path PathOfSetting(const QVariant& value) { return value.toString().toStdWString(); }
std::filesystem::path Home() { return QDir::homePath().toStdWString(); }
#else
QVariant SettingOf(const std::filesystem::path& path) { return QByteArray::fromStdString(path.native()); }
// A missing setting gives an empty array and so an empty path, which LastFile passes on as "none".
std::filesystem::path PathOfSetting(const QVariant& value) { return value.toByteArray().toStdString(); }
std::filesystem::path Home() { return QFile::encodeName(QDir::homePath()).toStdString(); }
#endif

}  // namespace

std::vector<std::filesystem::path> StateFolders() {
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path home = Home();
    for (const std::string_view folder : kStateFolders) {
        std::error_code error;
        const std::filesystem::path path = home / std::filesystem::path(folder).make_preferred();
        // A folder that is missing or cannot be examined is left out; the others keep the table's
        // order.
        if (std::filesystem::is_directory(path, error)) folders.push_back(path);
    }
    return folders;
}

std::optional<std::filesystem::path> DialogFileChooser::ChooseFileToOpen(QWidget* owner, const OpenRequest& request) {
    NameOnlyIconProvider icons;  // outlives the dialog
    OpenDialog dialog(owner);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(request.nameFilter);
    if (!request.selectedFilter.isEmpty()) dialog.selectNameFilter(request.selectedFilter);
    std::error_code error;
    // A remembered folder may be gone by now; then Qt's starting folder stays.
    if (!request.folder.empty() && std::filesystem::is_directory(request.folder, error))
        dialog.setDirectory(ShownName(request.folder));
    // setSidebarUrls replaces the whole list, so the places already there are read first and added
    // to.
    QList<QUrl> places = dialog.sidebarUrls();
    for (const std::filesystem::path& states : StateFolders()) places << QUrl::fromLocalFile(ShownName(states));
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    const QStringList files = dialog.selectedFiles();
    if (urls.isEmpty() || files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    // A platform dialog gives the URL of the file, with its name's bytes;
    // Qt's own gives the name it shows, which leads to the file.
    std::filesystem::path chosen = PathOfUrl(urls.front());
    // If the shown name leads to no file either, the URL's path is returned as it is, and opening
    // it reports the failure.
    if (!Exists(chosen))
        if (std::optional<std::filesystem::path> found = PathOfShownName(files.front())) chosen = std::move(*found);
    return chosen;
}

QString NameFilterFromFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // "A|*.a|B|*.b|" splits into five parts, the last one empty; the bound stops after the pairs
    // at 0 and 2.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) pattern = pattern.trimmed();
        // SkipEmptyParts drops "" but not " ", which becomes empty only by trimming.
        patterns.removeAll(QString());
        if (patterns.isEmpty()) continue;
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString EntryTaking(const QString& filter, const QString& fileName) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Patterns stand at the odd places, each after its description. A pattern must match the whole
    // name, so "*.txt" takes "A.TXT", while "*.*" does not take "README", which has no dot.
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty() && QRegularExpression::fromWildcard(trimmed, Qt::CaseInsensitive).match(fileName).hasMatch())
                return NameFilterFromFilter(parts[i - 1] + QLatin1Char('|') + parts[i] + QLatin1Char('|'));
        }
    }
    return {};
}

bool FilterTakes(const QString& filter, const QString& fileName) { return !EntryTaking(filter, fileName).isEmpty(); }

CommonDialog::CommonDialog(std::unique_ptr<FileChooser> chooser) : chooser_(std::move(chooser)) {}

void CommonDialog::SetFileName(std::filesystem::path fileName) {
    fileName_ = std::move(fileName);
    // Reads the member, since the parameter has been moved from.
    Settings().setValue(QString::fromUtf8(kFileKey), SettingOf(fileName_));
}

std::filesystem::path CommonDialog::LastFile() const {
    // A file opened in this run wins over the setting, which another running copy may have changed
    // since.
    if (!fileName_.empty()) return fileName_;
    return PathOfSetting(Settings().value(QString::fromUtf8(kFileKey)));
}

std::filesystem::path CommonDialog::InitDir() const { return LastFile().parent_path(); }

std::optional<std::filesystem::path> CommonDialog::ShowOpen(QWidget* owner) {
    if (!chooser_) return std::nullopt;
    // Read once, so that the folder and the filter entry come from the same file.
    const std::filesystem::path last = LastFile();
    const QString selected = last.empty() ? QString() : EntryTaking(filter_, ShownName(last.filename()));
    return chooser_->ChooseFileToOpen(owner, {NameFilterFromFilter(filter_), selected, last.parent_path()});
}

// The previous chooser is destroyed here; with a null one, ShowOpen returns nothing, as if
// cancelled.
void CommonDialog::SetChooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

}  // namespace vantrel
