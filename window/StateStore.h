// Where the main window loads and saves state files: the codec, behind a
// small interface so that tests can stand between the window and the file.
#pragma once

#include <filesystem>
#include <string_view>

#include "Backups.h"
#include "EditorFields.h"
#include "StateCodec.h"

namespace vantrel {

// Of an archive of slots, Load and Identify read the slot `slot` (none
// names none, as for LoadState); Save writes into the slot `loaded` was
// read from, after a copy of the file into `backups` where it is given
// and the save changes a byte.
class StateStore {
public:
    virtual ~StateStore() = default;
    virtual Result<FileIdentity> Load(const std::filesystem::path& path, EditorFields& fields,
                                      std::string_view slot) = 0;
    virtual Result<FileIdentity> Identify(const std::filesystem::path& path, std::string_view slot) = 0;
    virtual Result<Saved> Save(const std::filesystem::path& path, const EditorFields& fields,
                               const FileIdentity& loaded, const BackupFolder* backups) = 0;
};

// The state files themselves, through the codec.
class CodecStore final : public StateStore {
public:
    Result<FileIdentity> Load(const std::filesystem::path& path, EditorFields& fields,
                              std::string_view slot) override {
        return LoadState(path, fields, slot);
    }
    Result<FileIdentity> Identify(const std::filesystem::path& path, std::string_view slot) override {
        return IdentifyState(path, slot);
    }
    Result<Saved> Save(const std::filesystem::path& path, const EditorFields& fields, const FileIdentity& loaded,
                       const BackupFolder* backups) override {
        return SaveState(path, fields, FieldSelection::Everything(), &loaded, {}, backups);
    }
};

}  // namespace vantrel
