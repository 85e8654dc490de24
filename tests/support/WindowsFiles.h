// The tests' own Windows file calls: paths past 260 characters, a file
// written there, and a handle another program keeps with its own sharing.
#pragma once

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StateFixture.h"

namespace vantrel::testing {

// A path in the \\?\ form, which the test's own calls need past 260 characters.
inline std::wstring Long(const std::filesystem::path& path) { return L"\\\\?\\" + path.native(); }

// A new file at a path of any length.
inline void WriteLong(const std::filesystem::path& file, const Bytes& bytes) {
    const HANDLE out =
        ::CreateFileW(Long(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(out);
}

// A handle another program keeps on the file, with its own sharing.
class Holder {
public:
    Holder(const std::filesystem::path& file, DWORD share)
        : handle_(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << ::GetLastError();
    }
    ~Holder() { ::CloseHandle(handle_); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // What the file held when this handle reads it.
    Bytes Read(std::size_t count) const {
        Bytes bytes(count);
        OVERLAPPED at{};
        DWORD got = 0;
        EXPECT_TRUE(::ReadFile(handle_, bytes.data(), static_cast<DWORD>(count), &got, &at));
        bytes.resize(got);
        return bytes;
    }

private:
    HANDLE handle_;
};

}  // namespace vantrel::testing
#endif
