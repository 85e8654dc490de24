// Loading and saving a save-state file through the editor fields.
// Each call opens the file only while it runs and reports what happened
// as a value; nothing here shows anything on screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "EditorFields.h"

namespace vantrel {

enum class Outcome {
    Done,     // the file was read or written
    Skipped,  // the path was empty: nothing happened
    Failed,   // nothing was changed; `message` says why and what to do
};

struct [[nodiscard]] Result {
    Outcome outcome = Outcome::Done;
    std::string message;

    static Result Done() { return {Outcome::Done, {}}; }
    static Result Skipped() { return {Outcome::Skipped, {}}; }
    static Result Failed(std::string why) { return {Outcome::Failed, std::move(why)}; }
    bool failed() const { return outcome == Outcome::Failed; }
};

// One byte to write at an absolute file offset.
struct Patch {
    std::uint32_t offset;
    std::uint8_t value;
    friend bool operator==(const Patch&, const Patch&) = default;
};
using Patches = std::vector<Patch>;

// Fills the text fields and slot lists from the file at `path`. The check
// boxes are never read. On failure every field stays as it was.
Result LoadState(const std::filesystem::path& path, EditorFields& fields);

// Writes every field into the file at `path`, in place. All fields are
// checked first: a bad field, or a file that is missing, too short or not
// writable, refuses the save with nothing written. On success the slot
// lists that had no selection select position 0 ("Nothing").
Result SaveState(const std::filesystem::path& path, EditorFields& fields);

// Adds the byte pair of a word field's text at `offset` (low byte) and
// `offset` + 1 (high byte). False, with nothing added, when the text is
// not a number the conversion can take.
bool PutWord(std::uint32_t offset, std::string_view field, Patches& patches);

// Every byte a save of `fields` writes, or a message that lists each field
// whose text cannot be written ("Girl: Strength ...").
Result EncodeState(const EditorFields& fields, Patches& patches);

}  // namespace vantrel
