// Where the main window loads and saves state files: the codec, behind a
// small interface so that tests can stand between the window and the file.
#pragma once

#include <filesystem>

#include "EditorFields.h"
#include "StateCodec.h"

namespace vantrel {

class StateStore {
public:
    virtual ~StateStore() = default;
    virtual Result<FileIdentity> Load(const std::filesystem::path& path, EditorFields& fields) = 0;
    virtual Result<FileIdentity> Identify(const std::filesystem::path& path) = 0;
    virtual Result<Saved> Save(const std::filesystem::path& path, const EditorFields& fields,
                               const FileIdentity& loaded) = 0;
};

// The state files themselves, through the codec.
class CodecStore final : public StateStore {
public:
    Result<FileIdentity> Load(const std::filesystem::path& path, EditorFields& fields) override {
        return LoadState(path, fields);
    }
    Result<FileIdentity> Identify(const std::filesystem::path& path) override { return IdentifyState(path); }
    Result<Saved> Save(const std::filesystem::path& path, const EditorFields& fields,
                       const FileIdentity& loaded) override {
        return SaveState(path, fields, loaded);
    }
};

}  // namespace vantrel
