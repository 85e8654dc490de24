// Loading a save-state file into the editor fields and saving them back.
// Each call opens the file only while it runs and reports what happened
// as a value; nothing here shows anything on screen.
#pragma once

#include <filesystem>

#include "EditorFields.h"
#include "Patches.h"
#include "Result.h"
#include "StateFile.h"

namespace vantrel {

// Fills the text fields and slot lists from the file at `path`, and gives
// the identity of the file that was read. The check boxes are never read.
// On failure every field stays as it was.
Result<FileIdentity> LoadState(const std::filesystem::path& path, EditorFields& fields);

// The identity of the file at `path` as it is now, without reading it into
// any field: what a save checks against when the user has chosen to
// overwrite a file that changed.
Result<FileIdentity> IdentifyState(const std::filesystem::path& path);

// What the editor shows after a save, and the identity of the file it wrote.
struct Saved {
    EditorFields fields;  // the saved fields; a list that had no selection selects position 0
    FileIdentity identity;
};

// Writes every field into the file at `path`, in place. All fields are
// checked first: a bad field, or a file that is missing, too short or not
// writable, refuses the save with nothing written.
Result<Saved> SaveState(const std::filesystem::path& path, const EditorFields& fields, const FileIdentity& loaded);

// Every byte a save of `fields` writes, or the list of fields whose text
// cannot be written (an Error of kind BadFields, without a path).
Result<Patches> EncodeState(const EditorFields& fields);

}  // namespace vantrel
