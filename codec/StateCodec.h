// Loading a save-state file into the editor fields and saving them back.
// Each call opens the file only while it runs and reports what happened
// as a value; nothing here shows anything on screen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <tuple>
#include <string_view>
#include <utility>
#include <vector>

#include "EditorFields.h"
#include "FieldEncoding.h"
#include "FieldMap.h"
#include "Patches.h"
#include "Result.h"
#include "StateFile.h"

namespace vantrel {

// Fills the text fields and slot lists from the state at `path`, of any
// kind the containers know, and gives the identity of the file that was
// read, with its kind. The check boxes are never read. On failure every
// field stays as it was. Of an archive of slots, the slot named (see
// container::Recognise); the identity notes it for the save.
Result<FileIdentity> LoadState(const std::filesystem::path& path, EditorFields& fields, std::string_view slot = {});

// The identity of the file at `path` as it is now, without reading it into
// any field: what a save checks against when the user has chosen to
// overwrite a file that changed.
Result<FileIdentity> IdentifyState(const std::filesystem::path& path, std::string_view slot = {});

// The identity of the file a save wrote, and what the editor shows
// differently now.
struct Saved {
    explicit Saved(FileIdentity identity_) : identity(std::move(identity_)) {}

    FileIdentity identity;
    // The written lists that had no selection: written as position 0, which
    // they select from now on. Usually none.
    std::vector<SlotRef> listsAtFirst;

    // `fields`, as saved, as the editor shows them now.
    void ShowIn(EditorFields& fields) const {
        for (const SlotRef& list : listsAtFirst)
            (fields.*fieldmap::kEquipmentRuns[list.run].lists)[static_cast<std::size_t>(list.slot)] = 0;
    }
};

// Writes the selected fields into the state at `path`: a whole save in
// the window selects everything (FieldSelection::Everything()), the
// command line what it was told. All selected fields are checked first: a
// bad field, or a file that is missing, too short, not writable or not a
// state Vantrel can write refuses the save with nothing written. With
// `loaded`, only into that file as it was read; without, into the file as
// the save finds it, read and written under one lock, and of an archive
// of slots into `slot` (with `loaded`, the slot it was read from).
// With `backups`, the file as it was goes there first when the save
// changes a byte.
Result<Saved> SaveState(const std::filesystem::path& path, const EditorFields& fields, const FieldSelection& what,
                        const FileIdentity* loaded, std::string_view slot = {}, const BackupFolder* backups = nullptr);

// The window's save: every field, into the file as it was read.
inline Result<Saved> SaveState(const std::filesystem::path& path, const EditorFields& fields,
                               const FileIdentity& loaded) {
    return SaveState(path, fields, FieldSelection::Everything(), &loaded);
}

// What the runs behind the window's check boxes hold in a file, read from
// the field block its identity noted, in the tables' own terms: only
// shown, as the boxes themselves are never read.
struct BoxesShown {
    // One byte of a run of boxes: what a ticked box writes, what an
    // unticked one writes, or neither.
    enum class Holds : std::uint8_t { Ticked, Unticked, Other };
    struct Box {
        std::uint8_t byte = 0;
        Holds holds = Holds::Other;
        friend bool operator==(const Box&, const Box&) = default;
    };
    // One byte of the item ring: the entry of kRingItemTable of its id,
    // none for an empty place or a byte the table does not name.
    struct RingByte {
        std::uint8_t byte = 0;
        std::optional<std::size_t> item;
        friend bool operator==(const RingByte&, const RingByte&) = default;
    };

    std::uint32_t money = 0;  // the money's three bytes as one number
    std::array<RingByte, fieldmap::kRingLength> ring{};  // the closing byte last
    // [run][box], the runs as in kBoxRuns.
    std::array<std::array<Box, std::tuple_size_v<decltype(fieldmap::BoxRun::captions)>>, fieldmap::kBoxRuns.size()> boxes{};
    // Per magic user (0 Girl, 1 Sprite): every magic byte holds what "Have
    // all Magic" writes; and the bytes themselves.
    std::array<bool, kMagicUsers> allMagic{};
    std::array<std::array<std::uint8_t, fieldmap::kMagicLength>, kMagicUsers> magic{};
    friend bool operator==(const BoxesShown&, const BoxesShown&) = default;
};

// The runs behind the boxes as `identity`'s field block holds them; none
// when it holds no whole block (an identity LoadState or IdentifyState
// gives always does).
std::optional<BoxesShown> Covered(const FileIdentity& identity);

// Every byte a save of the selected fields writes, at work-RAM addresses,
// or the list of selected fields whose text cannot be written (an Error of
// kind BadFields, without a path). Fields not selected are not checked.
Result<Patches> EncodeState(const EditorFields& fields, const FieldSelection& selection = FieldSelection::Everything());

}  // namespace vantrel
