// The state file the vantrel-cli tests share: a pattern state with
// equipment bytes of every kind (entries, "Nothing", bytes outside the
// tables, both "Kung Fu Suit"s, the names with U+00B4) and a few values
// at the edges of what loading shows.
#pragma once

#include <array>

#include "StateFixture.h"

namespace vantrel::testing {

// Record offsets, relative to a character's base.
inline constexpr std::uint32_t kLevel = 0, kHP = 1, kMaxHP = 3, kMP = 5, kDefense = 36;

inline Bytes CliState() {
    Bytes bytes = PatternState();
    const std::array<std::uint8_t, 11> helmets{0, 7, 20, 21, 0xFF, 3, 1, 2, 19, 0, 5};
    const std::array<std::uint8_t, 11> armor{21, 22, 40, 20, 41, 27, 23, 0xFF, 30, 25, 39};
    const std::array<std::uint8_t, 11> accessories{42, 43, 62, 41, 63, 47, 50, 60, 45, 0, 44};
    for (std::size_t k = 0; k < 11; ++k) {
        bytes[kHelmets + k] = helmets[k];
        bytes[kArmor + k] = armor[k];
        bytes[kAccessories + k] = accessories[k];
    }
    bytes[kHero + kLevel] = 15;
    PutWord16(bytes, kHero + kHP, 999);
    bytes[kGirl + kLevel] = 0xFF;  // shows 256
    PutWord16(bytes, kSprite + kHP, 0xFFFF);
    return bytes;
}

}  // namespace vantrel::testing
