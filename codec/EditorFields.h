// The values the editor shows, named after the window's controls.
// The window copies its controls into this type and back; the codec
// reads and writes state files through it and knows nothing of widgets.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vantrel {

// A drop-down slot list: a selected 0-based list position, or none
// (then `text` is whatever the text part shows, such as "Equipped").
struct SlotList {
    std::optional<int> selected;
    std::string text;

    friend bool operator==(const SlotList&, const SlotList&) = default;
};

// Check boxes hold 0 (unchecked) or 1 (checked); only 1 counts as checked.
using CheckState = int;

inline constexpr int kCharacters = 3;    // Hero, Girl, Sprite
inline constexpr int kMagicUsers = 2;    // Girl, Sprite
inline constexpr int kSlots = 11;        // slots in each equipment run
inline constexpr int kRingItems = 11;
inline constexpr int kWeapons = 8;
inline constexpr int kManaPowers = 8;

struct EditorFields {
    // Per-character text fields: index 0 Hero, 1 Girl, 2 Sprite.
    std::array<std::string, kCharacters> txtLevel, txtHPL, txtHPR, txtStr, txtAgi, txtCon,
        txtInt, txtWis, txtHit, txtAtt, txtEva, txtDef, txtMag;
    // MP fields: index 0 Girl, 1 Sprite.
    std::array<std::string, kMagicUsers> txtMPL, txtMPR;

    std::array<SlotList, kSlots> cboHelmet, cboArmor, cboAcc;

    CheckState chkItemRing = 0;
    CheckState chkMoney = 0;
    std::array<CheckState, kWeapons> chkWep{};
    std::array<CheckState, kManaPowers> chkMana{};
    std::array<CheckState, kMagicUsers> chkMagic{};
    std::array<CheckState, kRingItems> chkItem{};  // display only; never in the file

    friend bool operator==(const EditorFields&, const EditorFields&) = default;
};

}  // namespace vantrel
