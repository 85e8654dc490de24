// The values the editor shows, named after the window's controls. The
// window copies its controls into this type and back; the codec reads and
// writes state files through it and knows nothing of widgets.
//
// Names: txtHPL is the current HP and txtHPR the maximum (left and right
// box of the HP row); txtMPL and txtMPR the same for MP. Index 0 is the
// Hero in the per-character arrays (txtLevel...), but the Girl in txtMPL,
// txtMPR and chkMagic, which the Hero does not have.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vantrel {

// A slot list: a 0-based position in its item table, or none.
using Slot = std::optional<int>;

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

    std::array<Slot, kSlots> cboHelmet, cboArmor, cboAcc;

    bool chkItemRing = false;
    bool chkMoney = false;
    std::array<bool, kWeapons> chkWep{};
    std::array<bool, kManaPowers> chkMana{};
    std::array<bool, kMagicUsers> chkMagic{};  // index 0 Girl, 1 Sprite

    friend bool operator==(const EditorFields&, const EditorFields&) = default;
};

}  // namespace vantrel
