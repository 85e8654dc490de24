// Copies of state files as they were before a save changed them, kept in
// one folder of the user's: the newest of each state, within a limit for
// all of them together. A save that cannot make its copy writes nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Result.h"

namespace vantrel {

namespace sys {
class File;
}

// One copy: its path, and when it was taken.
struct Backup {
    std::filesystem::path path;
    std::chrono::system_clock::time_point taken;
    std::uint64_t size = 0;
    friend bool operator==(const Backup&, const Backup&) = default;
};

class BackupFolder {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // $XDG_STATE_HOME/vantrel/backups, or ~/.local/state/vantrel/backups.
    static std::filesystem::path Default();

    explicit BackupFolder(std::filesystem::path folder = Default(), Clock now = std::chrono::system_clock::now,
                          std::size_t perState = 20, std::uint64_t total = 200 * 1024 * 1024);

    const std::filesystem::path& folder() const { return folder_; }

    // Copies `size` bytes of the open state at `state` into the folder,
    // then lets the oldest go beyond the limits. BackupFailed when the copy
    // cannot be made.
    std::optional<Error> Keep(const std::filesystem::path& state, const sys::File& file, std::uint64_t size) const;

    // The copies of the state at `state`, the newest first.
    std::vector<Backup> Of(const std::filesystem::path& state) const;

private:
    void Prune(const std::filesystem::path& state) const;

    std::filesystem::path folder_;
    Clock now_;
    std::size_t perState_;
    std::uint64_t total_;
};

}  // namespace vantrel
