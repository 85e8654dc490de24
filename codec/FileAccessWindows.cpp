// The system layer on Windows: handles opened for sharing with the
// emulator (deletion included, so that a save can replace a file while
// Vantrel itself still holds it), positioned ReadFile/WriteFile,
// FlushFileBuffers and LockFileEx; for a file written whole a new file
// made with CREATE_NEW, and a rename by handle that replaces the old file.
// Paths are UTF-16 throughout, and long ones get the \\?\ form.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FileAccessPlatform.h"

namespace vantrel::sys {
namespace {

// Windows errors that the codec tells apart, as the POSIX errors they
// mean; any other keeps Windows's own code and message.
struct ErrorMeaning {
    DWORD windows;
    std::errc posix;
};
constexpr ErrorMeaning kErrorMeanings[] = {
    {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_INVALID_DRIVE, std::errc::no_such_file_or_directory},
    {ERROR_BAD_NETPATH, std::errc::no_such_file_or_directory},
    {ERROR_BAD_NET_NAME, std::errc::no_such_file_or_directory},
    {ERROR_INVALID_NAME, std::errc::no_such_file_or_directory},
    {ERROR_DIRECTORY, std::errc::not_a_directory},
    {ERROR_ACCESS_DENIED, std::errc::permission_denied},
    {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
    // Another program has the file open and shares it with no one, or
    // not for what this call needs: the codec's "another program holds it".
    {ERROR_SHARING_VIOLATION, std::errc::resource_unavailable_try_again},
    {ERROR_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_FILE_TOO_LARGE, std::errc::file_too_large},
    {ERROR_FILE_EXISTS, std::errc::file_exists},
    {ERROR_ALREADY_EXISTS, std::errc::file_exists},
    {ERROR_NOT_SUPPORTED, std::errc::operation_not_supported},
    {ERROR_INVALID_FUNCTION, std::errc::function_not_supported},
    {ERROR_CRC, std::errc::io_error},
    {ERROR_READ_FAULT, std::errc::io_error},
    {ERROR_WRITE_FAULT, std::errc::io_error},
};

std::error_code ErrorOf(DWORD code) {
    for (const ErrorMeaning& meaning : kErrorMeanings)
        if (meaning.windows == code) return std::make_error_code(meaning.posix);
    return {static_cast<int>(code), std::system_category()};
}

std::error_code LastError() { return ErrorOf(::GetLastError()); }

HANDLE Native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
NativeHandle Handle(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

// Every handle lets other programs read, write, rename and delete the file,
// as POSIX descriptors do: an emulator may go on using it, and a save may
// put a new file in its place while this or another Vantrel holds it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path as the wide calls take it: one longer than the old limit of
// 260 characters in its \\?\ form (absolute, with the dots resolved,
// which that form no longer does).
std::wstring Wide(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    if (native.size() < MAX_PATH - 12 || native.starts_with(L"\\\\?\\")) return native;
    const DWORD needed = ::GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return native;
    std::wstring full(needed, L'\0');
    const DWORD got = ::GetFullPathNameW(native.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return native;
    full.resize(got);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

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

// 100 ns steps since 1601, and ns since 1970.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;
std::int64_t Nanoseconds(FILETIME time) {
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (static_cast<std::int64_t>(ticks) - kEpochTicks) * 100;
}

// FileRenameInfoEx, which MinGW's headers declare for newer targets only.
constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename of an open file's own name to `to`, replacing a file there.
// POSIX semantics first (Windows 10 1809 and later, on NTFS): the old file
// leaves the folder at once, even while other handles that share deletion
// keep it open. Elsewhere the classic rename, which the old file's open
// handles may refuse.
std::error_code RenameOpen(HANDLE from, const std::wstring& to) {
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
    std::vector<std::uint64_t> storage((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t) + 1);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    const DWORD size = static_cast<DWORD>(storage.size() * sizeof(std::uint64_t));
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    if (::SetFileInformationByHandle(from, kRenameInfoEx, info, size)) return {};
    const DWORD why = ::GetLastError();
    if (why != ERROR_INVALID_PARAMETER && why != ERROR_NOT_SUPPORTED && why != ERROR_INVALID_FUNCTION &&
        why != ERROR_CALL_NOT_IMPLEMENTED)
        return ErrorOf(why);
    info->Flags = 0;
    info->ReplaceIfExists = TRUE;
    if (::SetFileInformationByHandle(from, FileRenameInfo, info, size)) return {};
    return LastError();
}

}  // namespace

namespace platform {

// A folder opens too (backup semantics), so that Status() can name it; a
// folder that cannot be opened for writing is opened for reading instead,
// for the same reason. CreateFileW does not wait for a pipe's other end.
std::error_code Open(const std::filesystem::path& path, Access access, NativeHandle& handle) {
    const std::wstring wide = Wide(path);
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE file = ::CreateFileW(wide.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED && access == Access::ReadWrite) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            file = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        else
            ::SetLastError(ERROR_ACCESS_DENIED);
    }
    if (file == INVALID_HANDLE_VALUE) return LastError();
    handle = Handle(file);
    return {};
}

std::error_code Status(NativeHandle handle, FileStatus& status) {
    switch (::GetFileType(Native(handle))) {
        case FILE_TYPE_DISK: break;
        case FILE_TYPE_PIPE: status = {}; status.kind = FileKind::Pipe; return {};
        case FILE_TYPE_CHAR: status = {}; status.kind = FileKind::Device; return {};
        default:
            if (::GetLastError() != NO_ERROR) return LastError();
            status = {};
            status.kind = FileKind::Other;
            return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Native(handle), &info)) return LastError();
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    status.device = info.dwVolumeSerialNumber;
    status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.links = info.nNumberOfLinks;
    status.modifiedNs = Nanoseconds(info.ftLastWriteTime);
    // No POSIX mode: read and write for everyone unless read-only.
    status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    status.owner = status.group = 0;
    return {};
}

std::error_code ReadAt(NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(out.size() > 0x10000000u ? 0x10000000u : out.size());
    done = 0;
    if (!::ReadFile(Native(handle), out.data(), wanted, &read, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return {};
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
    done = 0;
    if (!::WriteFile(Native(handle), bytes.data(), wanted, &written, &at)) return LastError();
    done = written;
    return {};
}

std::error_code Flush(NativeHandle handle) {
    if (!::FlushFileBuffers(Native(handle))) return LastError();
    return {};
}

std::error_code SetModified(NativeHandle handle, std::int64_t modifiedNs) {
    const std::uint64_t ticks = static_cast<std::uint64_t>(modifiedNs / 100 + kEpochTicks);
    const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    if (!::SetFileTime(Native(handle), nullptr, nullptr, &time)) return LastError();
    return {};
}

// A pipe, a device or a folder has no byte locks: the call says the lock
// is not supported there, and the file's kind is then told by Status().
std::error_code TryLock(NativeHandle handle, LockKind kind, bool& held) {
    if (::GetFileType(Native(handle)) != FILE_TYPE_DISK) return std::make_error_code(std::errc::operation_not_supported);
    OVERLAPPED at = At(kLockByte);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    held = ::LockFileEx(Native(handle), flags, 0, 1, 0, &at) != 0;
    if (held) return {};
    const DWORD why = ::GetLastError();
    if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(Native(handle), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::operation_not_supported);
    return ErrorOf(why);
}

std::error_code Close(NativeHandle handle) {
    if (!::CloseHandle(Native(handle))) return LastError();
    return {};
}

// Opened without any rights, only to ask which file the path names.
std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    const HANDLE file =
        ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    const std::error_code ec = Status(Handle(file), status);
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

// The fixed beginning and six random characters, tried until one is free
// (CREATE_NEW fails on a name that exists).
std::error_code CreateBeside(const std::filesystem::path& folder, NativeHandle& handle, std::filesystem::path& made) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(kNewFilePrefix);
        for (std::size_t k = 0; k < kNewFileEnding; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
        const std::filesystem::path path = folder / name;
        const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle = Handle(file);
            made = path;
            return {};
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return LastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// The new file takes its access list from the folder it is in; what it
// takes from the old one is the attributes Explorer shows (hidden, to be
// archived, not indexed).
std::error_code CopyAttributes(NativeHandle from, NativeHandle to, std::string& which) {
    FILE_BASIC_INFO old{};
    FILE_BASIC_INFO made{};
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (!::GetFileInformationByHandleEx(Native(from), FileBasicInfo, &old, sizeof old) ||
        !::GetFileInformationByHandleEx(Native(to), FileBasicInfo, &made, sizeof made)) {
        which = "attributes";
        return LastError();
    }
    const DWORD kept = old.FileAttributes & kKept;
    made.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(Native(to), FileBasicInfo, &made, sizeof made)) {
        which = "attributes";
        return LastError();
    }
    return {};
}

// There is no POSIX mode or owner to give: the new file's access list is
// the folder's, as Windows gives it.
std::error_code SetPermissions(NativeHandle, std::uint32_t) { return {}; }
std::error_code SetOwner(NativeHandle, std::uint32_t, std::uint32_t) { return {}; }

// Whether a rename refused over `to` was refused because another program
// has the file open (without sharing its deletion, or at all where the
// file system has no POSIX renames), not for want of rights.
bool HeldOpen(const std::wstring& to) {
    const HANDLE probe = ::CreateFileW(to.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(probe);
    return true;  // deletion allowed and shared: only an open handle stood in the way
}

// By a handle on the new file, which also flushes the new name to the
// disk; MoveFileExW, written through, where the file system cannot rename
// by handle. A file another program holds open gives
// resource_unavailable_try_again.
std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::wstring source = Wide(from), target = Wide(to);
    std::error_code ec = std::make_error_code(std::errc::function_not_supported);
    const HANDLE file = ::CreateFileW(source.c_str(), DELETE | GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ec = RenameOpen(file, target);
        if (!ec && !::FlushFileBuffers(file)) ec = LastError();
        ::CloseHandle(file);
    }
    if (ec == std::errc::function_not_supported || ec == std::errc::operation_not_supported) {
        ec = {};
        if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ec = LastError();
    }
    if ((ec == std::errc::permission_denied || ec == std::errc::resource_unavailable_try_again) && HeldOpen(target))
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    return ec;
}

// Windows swaps no two names in one step (ReplaceFileW is several, and
// gives no file back to check).
std::error_code Exchange(const std::filesystem::path&, const std::filesystem::path&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code Remove(const std::filesystem::path& path) {
    if (!::DeleteFileW(Wide(path).c_str())) return LastError();
    return {};
}

// The folder's entries on the disk, where the file system lets a folder's
// handle be flushed; the rename has flushed the file's own entry already.
std::error_code FlushFolder(const std::filesystem::path& folder) {
    const HANDLE handle = ::CreateFileW(Wide(folder).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    (void)::FlushFileBuffers(handle);
    ::CloseHandle(handle);
    return {};
}

// The final path of the file the path opens: symbolic links and junctions
// followed, in the \\?\ form, good for a folder of any depth. Where the
// system cannot give it (Wine, past 260 characters), the full path.
std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    const std::wstring wide = Wide(path);
    const HANDLE file =
        ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    std::wstring name(MAX_PATH, L'\0');
    DWORD got = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (got >= name.size()) {
        name.resize(got + 1);
        got = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(file);
    if (got != 0 && got < name.size()) {
        name.resize(got);
        resolved = name;
        return {};
    }
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD made = needed == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (made == 0 || made >= needed) return LastError();
    full.resize(made);
    resolved = full;
    return {};
}

}  // namespace platform

// Windows has no file-size signal: a write past a quota fails with an error.
void ReportFileSizeLimitAsError() {}

}  // namespace vantrel::sys
