// The system layer on Windows: handles opened for sharing with the
// emulator, positioned ReadFile/WriteFile, FlushFileBuffers and LockFileEx.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <thread>

#include "FileAccess.h"

namespace vantrel::sys {
namespace {

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

HANDLE Native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Other programs may go on reading and writing the file; a folder opens
// too (backup semantics), so that Status() can name it.
std::error_code Open(const std::filesystem::path& path, Access access, NativeHandle& handle) {
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE file = ::CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    handle = reinterpret_cast<NativeHandle>(file);
    return {};
}

std::error_code Status(NativeHandle handle, FileStatus& status) {
    switch (::GetFileType(Native(handle))) {
        case FILE_TYPE_PIPE: status = {}; status.kind = FileKind::Pipe; return {};
        case FILE_TYPE_CHAR: status = {}; status.kind = FileKind::Device; return {};
        case FILE_TYPE_DISK: break;
        default: status = {}; status.kind = FileKind::Other; return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Native(handle), &info)) return LastError();
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    status.device = info.dwVolumeSerialNumber;
    status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // 100 ns steps since 1601 to ns since 1970.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    status.modifiedNs = (static_cast<std::int64_t>(ticks) - 116444736000000000LL) * 100;
    return {};
}

std::error_code ReadAt(NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(out.size() > 0x10000000u ? 0x10000000u : out.size());
    if (!::ReadFile(Native(handle), out.data(), wanted, &read, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            done = 0;
            return {};
        }
        return LastError();
    }
    done = read;
    return {};
}

std::error_code WriteAt(NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                        std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(bytes.size() > 0x10000000u ? 0x10000000u : bytes.size());
    if (!::WriteFile(Native(handle), bytes.data(), wanted, &written, &at)) return LastError();
    done = written;
    return {};
}

std::error_code Flush(NativeHandle handle) {
    if (!::FlushFileBuffers(Native(handle))) return LastError();
    return {};
}

std::error_code SetModified(NativeHandle handle, std::int64_t modifiedNs) {
    const std::uint64_t ticks = static_cast<std::uint64_t>(modifiedNs / 100 + 116444736000000000LL);
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    if (!::SetFileTime(Native(handle), nullptr, nullptr, &time)) return LastError();
    return {};
}

// Windows locks bar other programs' reads and writes of the bytes they
// cover. One byte far past the end of any state file is locked instead:
// only programs that ask for the same lock wait for it, as with flock.
constexpr std::uint64_t kLockByte = std::uint64_t{1} << 62;

std::error_code TryLock(NativeHandle handle, LockKind kind, bool& held) {
    OVERLAPPED at = At(kLockByte);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    held = ::LockFileEx(Native(handle), flags, 0, 1, 0, &at) != 0;
    if (held || ::GetLastError() == ERROR_LOCK_VIOLATION) return {};
    return LastError();
}

std::error_code Close(NativeHandle handle) {
    if (!::CloseHandle(Native(handle))) return LastError();
    return {};
}

// Opened without any rights, only to ask which file the path names.
std::error_code PathStatusOf(const std::filesystem::path& path, FileStatus& status) {
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    const std::error_code ec = Status(reinterpret_cast<NativeHandle>(file), status);
    ::CloseHandle(file);
    return ec;
}

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
void Pause(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

constexpr Calls kSystemCalls{Open,    Status, ReadAt, WriteAt, Flush, SetModified, TryLock, Close, PathStatusOf, Now, Pause,
                             std::chrono::milliseconds(2000), std::chrono::milliseconds(20)};

}  // namespace

const Calls& SystemCalls() { return kSystemCalls; }

// Windows has no file-size signal: a write past a quota fails with an error.
void ReportFileSizeLimitAsError() {}

}  // namespace vantrel::sys
