#include "CommonDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <system_error>

#include "PathText.h"

namespace vantrel {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isDir()) return icon(Folder);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isDir()) return QAbstractFileIconProvider::type(info);  // "Folder" or "Drive", without reading it
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

namespace {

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
            if (found && !std::filesystem::is_directory(*found, error)) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<std::filesystem::path> DialogFileChooser::ChooseFileToOpen(QWidget* owner, const QString& nameFilter) {
    NameOnlyIconProvider icons;  // outlives the dialog
    OpenDialog dialog(owner);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    const QStringList files = dialog.selectedFiles();
    if (urls.isEmpty() || files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    // A platform dialog gives the URL of the file, with its name's bytes;
    // Qt's own gives the name it shows, which leads to the file.
    std::filesystem::path chosen = PathOfUrl(urls.front());
    if (!Exists(chosen))
        if (std::optional<std::filesystem::path> found = PathOfShownName(files.front())) chosen = std::move(*found);
    return chosen;
}

QString NameFilterFromFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) pattern = pattern.trimmed();
        patterns.removeAll(QString());
        if (patterns.isEmpty()) continue;
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

bool FilterTakes(const QString& filter, const QString& fileName) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty() && QRegularExpression::fromWildcard(trimmed, Qt::CaseInsensitive).match(fileName).hasMatch())
                return true;
        }
    }
    return false;
}

CommonDialog::CommonDialog(std::unique_ptr<FileChooser> chooser) : chooser_(std::move(chooser)) {}

std::optional<std::filesystem::path> CommonDialog::ShowOpen(QWidget* owner) {
    if (!chooser_) return std::nullopt;
    return chooser_->ChooseFileToOpen(owner, NameFilterFromFilter(filter_));
}

void CommonDialog::SetChooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

}  // namespace vantrel
