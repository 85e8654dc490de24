/*
 * Supplies tests with reproducible state bytes, a temporary directory that lives as long as its
 * object, and plain binary reading and writing.
 */
#include "StateFixture.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace vantrel::testing {

Bytes PatternState(std::size_t extra) {
    Bytes bytes(kStateSize + extra);
    // Adding i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 11, byte 256 is
    // 12.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 251 + 11) & 0xFF);
    return bytes;
}

TempDir::TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("vantrel-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restores owner access first, as removal could fail without it. The error code keeps the
    // destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const Bytes& bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test fixture " + file.string());
    return file;
}

Bytes ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that can't be opened gives empty bytes, not an exception.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::testing
