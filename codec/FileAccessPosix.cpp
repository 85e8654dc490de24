// The system layer's calls on POSIX systems: descriptors, pread/pwrite,
// fsync (F_FULLFSYNC on macOS) and flock; mkostemp, fchmod, fchown, rename
// and realpath for a file written whole; and the file-size signal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "FileAccessPlatform.h"

namespace vantrel::sys {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

std::int64_t ModifiedNs(const struct stat& info) {
#if defined(__APPLE__)
    const auto& time = info.st_mtimespec;
#else
    const auto& time = info.st_mtim;
#endif
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

void Describe(const struct stat& info, FileStatus& status) {
    status.kind = KindOf(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.modifiedNs = ModifiedNs(info);
    status.links = static_cast<std::uint64_t>(info.st_nlink);
    status.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
    status.owner = static_cast<std::uint32_t>(info.st_uid);
    status.group = static_cast<std::uint32_t>(info.st_gid);
}

// Makes a pread or pwrite call again while a signal interrupts it, and
// says how many bytes went.
template <class Call>
std::error_code Transfer(Call call, std::size_t& done) {
    ssize_t n = -1;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    if (n < 0) return LastError();
    done = static_cast<std::size_t>(n);
    return {};
}

}  // namespace

namespace platform {

// O_NONBLOCK: opening a pipe or a device never waits for the other end.
// Symbolic links are followed, as the user expects of a path.
std::error_code Open(const std::filesystem::path& path, Access access, NativeHandle& handle) {
    const int mode = access == Access::Read ? O_RDONLY : O_RDWR;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    handle = fd;
    return {};
}


// The stat buffers are left for the system to fill: clearing them first
// costs more than the rest of the call's own work.
std::error_code Status(NativeHandle handle, FileStatus& status) {
    struct stat info;
    if (::fstat(Fd(handle), &info) != 0) return LastError();
    Describe(info, status);
    return {};
}

std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return LastError();
    Describe(info, status);
    return {};
}



std::error_code ReadAt(NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) {
    return Transfer([&] { return ::pread(Fd(handle), out.data(), out.size(), static_cast<off_t>(offset)); }, done);
}

std::error_code WriteAt(NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                        std::size_t& done) {
    return Transfer([&] { return ::pwrite(Fd(handle), bytes.data(), bytes.size(), static_cast<off_t>(offset)); }, done);
}

std::error_code Flush(NativeHandle handle) {
#if defined(__APPLE__)
    // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC does not.
    if (::fcntl(Fd(handle), F_FULLFSYNC) == 0) return {};
#endif
    if (::fsync(Fd(handle)) != 0) return LastError();
    return {};
}

// A hidden name beside the file's, ".name.vantrel-" and six characters
// mkostemp picks: O_CREAT | O_EXCL, mode 0600, here with O_CLOEXEC.
std::error_code CreateBeside(const std::filesystem::path& folder, const std::filesystem::path& name,
                             NativeHandle& handle, std::filesystem::path& made) {
    std::string pattern = (folder / ("." + name.native() + ".vantrel-XXXXXX")).native();
    int fd = -1;
    do {
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    handle = fd;
    made = pattern;
    return {};
}

std::error_code SetPermissions(NativeHandle handle, std::uint32_t permissions) {
    if (::fchmod(Fd(handle), static_cast<mode_t>(permissions)) != 0) return LastError();
    return {};
}

std::error_code SetOwner(NativeHandle handle, std::uint32_t owner, std::uint32_t group) {
    if (::fchown(Fd(handle), static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) return LastError();
    return {};
}

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
    return {};
}

std::error_code Remove(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return LastError();
    return {};
}

std::error_code FlushFolder(const std::filesystem::path& folder) {
    int fd = -1;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    const std::error_code ec = Flush(fd);
    ::close(fd);
    return ec;
}

std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return LastError();
    resolved = real.get();
    return {};
}

std::error_code SetModified(NativeHandle handle, std::int64_t modifiedNs) {
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(modifiedNs / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(modifiedNs % 1'000'000'000);
    if (::futimens(Fd(handle), times) != 0) return LastError();
    return {};
}

std::error_code TryLock(NativeHandle handle, LockKind kind, bool& held) {
    const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int result = -1;
    do {
        result = ::flock(Fd(handle), operation);
    } while (result != 0 && errno == EINTR);
    held = result == 0;
    if (held || errno == EWOULDBLOCK) return {};
    return LastError();
}

// The descriptor is gone after close() whatever it reports, so EINTR is
// not retried.
std::error_code Close(NativeHandle handle) {
    if (::close(Fd(handle)) != 0 && errno != EINTR) return LastError();
    return {};
}

}  // namespace platform

void ReportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vantrel::sys
