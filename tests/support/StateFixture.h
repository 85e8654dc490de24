// Small state files for the codec and window tests: a byte pattern in a
// temporary folder, at the offsets the tests know on their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::testing {

using Bytes = std::vector<std::uint8_t>;

// The smallest size the editor accepts, and the state offsets the tests use.
inline constexpr std::size_t kStateSize = 0xF1E2;
inline constexpr std::uint32_t kHero = 0xED94, kGirl = 0xEF94, kSprite = 0xF194;
inline constexpr std::uint32_t kHelmets = 0xD837, kArmor = 0xD843, kAccessories = 0xD84F;
inline constexpr std::uint32_t kRing = 0xD85B, kWeaponRun = 0xD867, kMoney = 0xD87D, kManaRun = 0xDBA3;
// Offsets inside a character record.
inline constexpr std::uint32_t kStrength = 7, kMagic = 71, kMagicBytes = 7;

// `size` bytes that follow a pattern no save writes by chance everywhere;
// `seed` tells two files apart.
Bytes PatternState(std::size_t size = kStateSize + 100, int seed = 0);

// A 16-bit little-endian word at `at`.
void PutWord16(Bytes& bytes, std::uint32_t at, std::uint16_t value);

// Byte-by-byte comparison that names the first offsets that differ.
::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) const;

private:
    std::filesystem::path path_;
};

void WriteAll(const std::filesystem::path& file, const Bytes& bytes);
Bytes ReadAll(const std::filesystem::path& file);

}  // namespace vantrel::testing
