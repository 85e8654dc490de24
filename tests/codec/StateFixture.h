// Small state files built in the test: a byte pattern in a temporary folder.
#pragma once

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

// A state-sized buffer (plus `extra` trailing bytes) whose bytes follow
// a pattern that no save writes by chance everywhere.
Bytes PatternState(std::size_t extra = 100);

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

Bytes ReadAll(const std::filesystem::path& file);

}  // namespace vantrel::testing
