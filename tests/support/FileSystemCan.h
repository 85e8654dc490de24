// What the test folder's file system can do that some cannot: the tests
// of what another program does with such a call skip, with a message,
// where it has none (Wine, FAT, Windows without POSIX renames).
#pragma once

#include <filesystem>
#include <fstream>
#include <system_error>

#include "FileAccess.h"

namespace vantrel::testing {

// Whether a rename may replace a file that a handle has open. Always on
// POSIX; on Windows only with POSIX renames (NTFS, Windows 10 1809 and later).
inline bool ReplacesOpenFiles(const std::filesystem::path& folder) {
    const auto a = folder / ".probe-a", b = folder / ".probe-b";
    std::ofstream(a) << 'a';
    std::ofstream(b) << 'b';
    bool can = false;
    {
        sys::File held;
        if (!sys::File::Open(b, sys::Access::Read, held)) {
            std::error_code ec;
            std::filesystem::rename(a, b, ec);
            can = !ec;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(a, ignored);
    std::filesystem::remove(b, ignored);
    return can;
}

// Whether this process may make symbolic links there (Windows asks for a
// privilege or developer mode; Wine has none).
inline bool MakesSymbolicLinks(const std::filesystem::path& folder) {
    const auto link = folder / ".probe-link";
    std::error_code ec;
    std::filesystem::create_symlink(folder / ".probe-target", link, ec);
    if (ec) return false;
    std::filesystem::remove(link, ec);
    return true;
}

}  // namespace vantrel::testing
