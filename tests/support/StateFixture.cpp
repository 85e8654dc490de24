/*
 * Makes the patterned bytes, temporary folders and files that tests work on, and compares byte
 * runs with a readable report. TempDir owns a randomly named folder from its constructor to its
 * destructor. Its Write goes through WriteAll, which throws on failure, so a test does not run on
 * without its fixture.
 */
#include "StateFixture.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vantrel::testing {

// Bytes 0 and 1 are 11 and 48 with seed 0. The i / 251 term keeps the pattern from repeating every
// 256 bytes: byte 256 is 12, not 11. Seeds that differ by a multiple of 256 give the same bytes.
Bytes PatternState(std::size_t size, int seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 251 + 11 + static_cast<std::size_t>(seed)) & 0xFF);
    return bytes;
}

void PutWord16(Bytes& bytes, std::uint32_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "length " << actual.size() << ", expected " << expected.size();
    std::ostringstream diffs;
    // Counts every difference, though only the first ten are listed.
    int count = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i] && count++ < 10)
            diffs << std::hex << " 0x" << i << ": 0x" << +actual[i] << " (expected 0x" << +expected[i] << ")";
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " bytes differ:" << diffs.str();
}

TempDir::TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("vantrel-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // A destructor must not throw, so errors are dropped. The owner's rights come back first, as a
    // folder left read-only by a test could not be emptied.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const Bytes& bytes) const {
    const auto file = path_ / name;
    WriteAll(file, bytes);
    return file;
}

void WriteAll(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test fixture " + file.string());
}

// A file that cannot be opened gives no bytes and no exception.
Bytes ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::testing
