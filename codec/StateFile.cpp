#include "StateFile.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

namespace vantrel::statefile {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::error_code LastError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

Error OpenError(const std::filesystem::path& path, std::error_code ec) {
    ErrorKind kind = ErrorKind::ReadFailed;
    if (ec == std::errc::no_such_file_or_directory) kind = ErrorKind::NotFound;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system)
        kind = ErrorKind::NoPermission;
    return Error(kind, path, ec);
}

// The file must be an existing regular file; says what it is otherwise.
std::optional<Error> CheckIsFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) return OpenError(path, ec);
    if (std::filesystem::is_regular_file(status)) return std::nullopt;
    Error error(ErrorKind::NotRegularFile, path);
    switch (status.type()) {
        case std::filesystem::file_type::directory: error.found = FileKind::Folder; break;
        case std::filesystem::file_type::fifo: error.found = FileKind::Pipe; break;
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character: error.found = FileKind::Device; break;
        case std::filesystem::file_type::socket: error.found = FileKind::Socket; break;
        default: error.found = FileKind::Other; break;
    }
    return error;
}

std::optional<Error> CheckSize(std::FILE* file, const std::filesystem::path& path, std::uint32_t minimumSize,
                               std::uint64_t& size) {
    errno = 0;
    if (std::fseek(file, 0, SEEK_END) != 0) return Error(ErrorKind::ReadFailed, path, LastError());
    const long end = std::ftell(file);
    if (end < 0) return Error(ErrorKind::ReadFailed, path, LastError());
    size = static_cast<std::uint64_t>(end);
    if (size < minimumSize) {
        Error error(ErrorKind::TooShort, path);
        error.actualSize = size;
        error.requiredSize = minimumSize;
        return error;
    }
    return std::nullopt;
}

}  // namespace

Result<FileIdentity> Read(const std::filesystem::path& path, std::uint32_t offset, std::uint32_t length,
                          std::uint32_t minimumSize) {
    if (auto e = CheckIsFile(path)) return *e;
    errno = 0;
    FileHandle file(Open(path, "rb"));
    if (!file) return OpenError(path, LastError());
    std::setvbuf(file.get(), nullptr, _IONBF, 0);  // the block comes in one read call, not through a buffer
    FileIdentity identity;
    if (auto e = CheckSize(file.get(), path, minimumSize, identity.size)) return *e;
    identity.spanOffset = offset;
    identity.span.resize(length);
    errno = 0;
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(identity.span.data(), 1, length, file.get()) != length)
        return Error(ErrorKind::ReadFailed, path, LastError());
    return identity;
}

Result<FileIdentity> Write(const std::filesystem::path& path, const Patches& patches, const FileIdentity& loaded,
                           std::uint32_t minimumSize) {
    if (auto e = CheckIsFile(path)) return *e;
    errno = 0;
    FileHandle file(Open(path, "r+b"));
    if (!file) return OpenError(path, LastError());
    FileIdentity identity = loaded;
    if (auto e = CheckSize(file.get(), path, minimumSize, identity.size)) return *e;

    for (const Run& run : GroupRuns(patches)) {
        errno = 0;
        if (std::fseek(file.get(), static_cast<long>(run.offset), SEEK_SET) != 0 ||
            std::fwrite(run.bytes.data(), 1, run.bytes.size(), file.get()) != run.bytes.size())
            return Error(ErrorKind::FailedPartWay, path, LastError());
        for (std::size_t k = 0; k < run.bytes.size(); ++k) {
            const std::uint64_t at = run.offset + k;
            if (at >= identity.spanOffset && at < identity.spanOffset + identity.span.size())
                identity.span[at - identity.spanOffset] = run.bytes[k];
        }
    }
    errno = 0;
    if (std::fflush(file.get()) != 0 || !FlushToDisk(file.get()))
        return Error(ErrorKind::FailedPartWay, path, LastError());
    errno = 0;
    if (std::fclose(file.release()) != 0) return Error(ErrorKind::FailedPartWay, path, LastError());
    return identity;
}

}  // namespace vantrel::statefile
