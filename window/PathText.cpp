#include "PathText.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

#ifdef _WIN32

// Windows names are UTF-16, as QString is.
QString ShownName(const fs::path& path) { return QString::fromStdWString(path.native()); }
fs::path PathOfUrl(const QUrl& url) { return fs::path(url.toLocalFile().toStdWString()); }
std::optional<fs::path> PathOfShownName(const QString& shown) { return fs::path(shown.toStdWString()); }

#else

namespace {

fs::path PathOfBytes(const QByteArray& bytes) { return fs::path(bytes.toStdString()); }

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The one entry of `folder` whose name shows as `shown`.
std::optional<fs::path> OnlyEntryShownAs(const fs::path& folder, const QString& shown) {
    std::optional<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (ShownName(entry->path().filename()) != shown) continue;
        if (found) return std::nullopt;  // two names show the same: which one is meant is not known
        found = entry->path();
    }
    return found;
}

}  // namespace

// As Qt decodes names for its file dialog and QFileInfo.
QString ShownName(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

fs::path PathOfUrl(const QUrl& url) {
    return PathOfBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::optional<fs::path> PathOfShownName(const QString& shown) {
    const fs::path written = PathOfBytes(QFile::encodeName(shown));
    if (Exists(written)) return written;
    if (!shown.startsWith(QLatin1Char('/'))) return std::nullopt;
    fs::path found = "/";
    for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        fs::path next = found / PathOfBytes(QFile::encodeName(part));
        if (!Exists(next)) {
            std::optional<fs::path> entry = OnlyEntryShownAs(found, part);
            if (!entry) return std::nullopt;
            next = std::move(*entry);
        }
        found = std::move(next);
    }
    return found;
}

#endif

}  // namespace vantrel
