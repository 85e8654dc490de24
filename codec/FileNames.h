// The names emulators give their state files, per container, as shell
// patterns matched in any letter case. Facts about the formats for the
// front ends' dialogs, drops and lists: what a file is, its content
// decides, never its name.
#pragma once

#include <span>
#include <string_view>

#include "Result.h"

namespace vantrel::filenames {

// Snes9x: quick-save slots 0 to 9, a state saved under a name of one's
// own, and the state it keeps from before the last load. The standalone
// program compresses them with gzip unless told not to.
inline constexpr std::string_view kSnes9x[] = {"*.000", "*.001", "*.002", "*.003", "*.004", "*.005",
                                               "*.006", "*.007", "*.008", "*.009", "*.frz", "*.oops"};
// RetroArch, around whichever core ran: slot 0, slots 1 to 9 and the
// state it saves on quitting. Compressed with rzip unless that is off.
inline constexpr std::string_view kRetroArch[] = {"*.state",  "*.state1", "*.state2", "*.state3",
                                                  "*.state4", "*.state5", "*.state6", "*.state7",
                                                  "*.state8", "*.state9", "*.state.auto"};
// bsnes v094: higan v094, whose core the bsnes-mercury cores carry on,
// writes state-1.bsa and on in a folder inside the game's; the cores in
// RetroArch go by RetroArch's names.
inline constexpr std::string_view kBsnes[] = {"*.bsa"};
// Mesen2: a slot of each game, <ROM name>_<N>.mss.
inline constexpr std::string_view kMesen2[] = {"*.mss"};
// bsnes's own program: a slot file each, or all of a game's slots in one
// archive.
inline constexpr std::string_view kBsnesSlot[] = {"*.bst"};
inline constexpr std::string_view kBsnesArchive[] = {"*.bsz"};
// ZSNES: slot 0 and slots 1 to 9.
inline constexpr std::string_view kZsnes[] = {"*.zst", "*.zs1", "*.zs2", "*.zs3", "*.zs4",
                                              "*.zs5", "*.zs6", "*.zs7", "*.zs8", "*.zs9"};

// The names a container's files usually have: a compressed layer goes by
// the names of the emulator that compresses its states.
constexpr std::span<const std::string_view> Of(ContainerId id) {
    switch (id) {
        case ContainerId::Gzip:
        case ContainerId::Snes9x:
        case ContainerId::Snes9xOld: return kSnes9x;
        // The libretro cores' states go by RetroArch's names.
        case ContainerId::Rzip:
        case ContainerId::RetroArch:
        case ContainerId::Bsnes115:
        case ContainerId::MesenS:
        case ContainerId::Snes9x2005: return kRetroArch;
        case ContainerId::Bsnes: return kBsnes;
        case ContainerId::BsnesSlot: return kBsnesSlot;
        case ContainerId::BsnesArchive: return kBsnesArchive;
        case ContainerId::Mesen2: return kMesen2;
        case ContainerId::Zsnes: return kZsnes;
    }
    return {};
}

}  // namespace vantrel::filenames
