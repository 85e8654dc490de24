#include "CommonDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>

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

std::optional<QString> DialogFileChooser::ChooseFileToOpen(QWidget* owner, const QString& nameFilter) {
    NameOnlyIconProvider icons;  // outlives the dialog
    QFileDialog dialog(owner);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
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

std::optional<QString> CommonDialog::ShowOpen(QWidget* owner) {
    if (!chooser_) return std::nullopt;
    return chooser_->ChooseFileToOpen(owner, NameFilterFromFilter(filter_));
}

void CommonDialog::SetChooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

}  // namespace vantrel
