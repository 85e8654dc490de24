// File names as the system has them. On Linux and the other POSIX systems a
// name is a string of bytes that need not be UTF-8, which a QString cannot
// hold: names stay std::filesystem::path from the command line, a drop or
// the open dialog down to the codec, and become text only where a person
// reads them.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

class QUrl;

namespace vantrel {

// The name as a person reads it: bytes that are not UTF-8 show as U+FFFD.
QString ShownName(const std::filesystem::path& path);

// The local file a file: URL names, its bytes taken from the URL's
// percent-encoding (QUrl::toLocalFile would lose those that are not UTF-8).
std::filesystem::path PathOfUrl(const QUrl& url);

// The file Qt's own file dialog means by `shown`, a full path that holds
// U+FFFD where the real name has bytes that are not UTF-8: each part of the
// path that is not there as written is the one entry of its folder that
// shows the same. Nothing when no entry, or more than one, does.
std::optional<std::filesystem::path> PathOfShownName(const QString& shown);

}  // namespace vantrel
