// The system layer on Windows: handles opened for sharing with the
// emulator, positioned ReadFile/WriteFile, FlushFileBuffers and LockFileEx;
// CreateFileW (CREATE_NEW) and MoveFileExW for a file written whole.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "FileAccessPlatform.h"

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

// Windows locks bar other programs' reads and writes of the bytes they
// cover. One byte far past the end of any state file is locked instead:
// only programs that ask for the same lock wait for it, as with flock.
constexpr std::uint64_t kLockByte = std::uint64_t{1} << 62;

}  // namespace

namespace platform {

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
    status.links = info.nNumberOfLinks;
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
std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    const std::error_code ec = Status(reinterpret_cast<NativeHandle>(file), status);
    ::CloseHandle(file);
    return ec;
}

// No unnamed files on Windows: the new file has its name from the start.
std::error_code CreateUnnamed(const std::filesystem::path&, NativeHandle&) {
    return std::make_error_code(std::errc::operation_not_supported);
}
std::error_code LinkUnnamed(NativeHandle, const std::filesystem::path&, std::filesystem::path&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

// A hidden name, the fixed beginning and a number no file there has yet
// (CREATE_NEW fails on one that exists).
std::error_code CreateBeside(const std::filesystem::path& folder, NativeHandle& handle, std::filesystem::path& made) {
    const unsigned long long seed = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    for (unsigned k = 0; k < 100; ++k) {
        std::wstring ending = std::to_wstring((seed + k) % 1000000ULL);
        ending.insert(0, kNewFileEnding - ending.size(), L'0');
        const std::filesystem::path path =
            folder / (std::filesystem::path(std::string(kNewFilePrefix)).native() + ending);
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle = reinterpret_cast<NativeHandle>(file);
            made = path;
            return {};
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return LastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// The new file takes its access list from the folder it is in.
std::error_code CopyAttributes(NativeHandle, NativeHandle, std::string&) { return {}; }

// The new file takes its permissions from the folder it is in, as
// Windows gives them; there is no mode or owner to copy.
std::error_code SetPermissions(NativeHandle, std::uint32_t) { return {}; }
std::error_code SetOwner(NativeHandle, std::uint32_t, std::uint32_t) { return {}; }

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return LastError();
    return {};
}

std::error_code Exchange(const std::filesystem::path&, const std::filesystem::path&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code Remove(const std::filesystem::path& path) {
    if (!::DeleteFileW(path.c_str())) return LastError();
    return {};
}

// MOVEFILE_WRITE_THROUGH has already put the rename on the disk.
std::error_code FlushFolder(const std::filesystem::path&) { return {}; }

std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    std::error_code ec;
    resolved = std::filesystem::canonical(path, ec);
    return ec;
}

}  // namespace platform

// Windows has no file-size signal: a write past a quota fails with an error.
void ReportFileSizeLimitAsError() {}

}  // namespace vantrel::sys
