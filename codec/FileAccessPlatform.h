// The system's own calls, one set for each platform (FileAccessPosix.cpp,
// FileAccessWindows.cpp), which FileAccess.cpp puts into the one table.
// Each does as its entry of sys::Calls says. For the codec's own files.
#pragma once

#include "FileAccess.h"

namespace vantrel::sys::platform {

// Each call returns an empty error code on success, and its output references count only then. A
// file written whole begins with CreateUnnamed and LinkUnnamed, or with CreateBeside where unnamed
// files are not supported, and Rename puts it in place.
std::error_code Open(const std::filesystem::path& path, Access access, NativeHandle& handle);
std::error_code Status(NativeHandle handle, FileStatus& status);
// May stop short, as Windows reads at most 0x10000000 bytes a call: go on from offset + done. Zero
// for a non-empty span is the end.
std::error_code ReadAt(NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done);
std::error_code WriteAt(NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                        std::size_t& done);
std::error_code Flush(NativeHandle handle);
std::error_code SetModified(NativeHandle handle, std::int64_t modifiedNs);
// A lock held elsewhere is no error: the code is empty and held is false, so check both.
std::error_code TryLock(NativeHandle handle, LockKind kind, bool& held);
std::error_code Close(NativeHandle handle);
std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status);
std::error_code CreateUnnamed(const std::filesystem::path& folder, NativeHandle& handle);
std::error_code LinkUnnamed(NativeHandle handle, const std::filesystem::path& folder, std::filesystem::path& made);
std::error_code CreateBeside(const std::filesystem::path& folder, NativeHandle& handle, std::filesystem::path& made);
std::error_code CopyAttributes(NativeHandle from, NativeHandle to, std::string& which);
std::error_code Exchange(const std::filesystem::path& a, const std::filesystem::path& b);

std::error_code SetPermissions(NativeHandle handle, std::uint32_t permissions);
std::error_code SetOwner(NativeHandle handle, std::uint32_t owner, std::uint32_t group);
std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to);
std::error_code Remove(const std::filesystem::path& path);
// Windows returns success even when the folder cannot be opened or flushed; POSIX reports either
// failure.
std::error_code FlushFolder(const std::filesystem::path& folder);
std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved);

}  // namespace vantrel::sys::platform
