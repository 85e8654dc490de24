// The parts of the system layer that every platform shares: the active
// table, and the loops over it that read, write and lock whole requests.
#include "FileAccess.h"

#include <optional>

namespace vantrel::sys {
const Calls* detail::active = nullptr;

ScopedCalls::ScopedCalls(const Calls& calls) : previous_(detail::active) { detail::active = &calls; }
ScopedCalls::~ScopedCalls() { detail::active = previous_; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        (void)Close();
        handle_ = other.handle_;
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

std::error_code File::CreateBeside(const std::filesystem::path& folder, const std::filesystem::path& name, File& file,
                                   std::filesystem::path& made) {
    NativeHandle handle = 0;
    if (auto ec = ActiveCalls().createBeside(folder, name, handle, made)) return ec;
    file = File();
    file.handle_ = handle;
    file.open_ = true;
    return {};
}

std::error_code File::Flush() const { return ActiveCalls().flush(handle_); }

std::error_code File::SetModified(std::int64_t modifiedNs) const {
    return ActiveCalls().setModified(handle_, modifiedNs);
}

std::error_code File::SetPermissions(std::uint32_t permissions) const {
    return ActiveCalls().setPermissions(handle_, permissions);
}

std::error_code File::SetOwner(std::uint32_t owner, std::uint32_t group) const {
    return ActiveCalls().setOwner(handle_, owner, group);
}

std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    return ActiveCalls().pathStatus(path, status);
}

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ActiveCalls().rename(from, to);
}

std::error_code Remove(const std::filesystem::path& path) { return ActiveCalls().remove(path); }

std::error_code FlushFolder(const std::filesystem::path& folder) { return ActiveCalls().flushFolder(folder); }

std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    return ActiveCalls().resolve(path, resolved);
}

std::error_code File::LockAfter(const Calls& calls, LockKind kind, bool& held, std::error_code first) const {
    // The wait counts from the first refusal: a lock had at once reads no clock.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (bool again = false;; again = true) {
        std::error_code ec = first;
        if (again) {
            held = false;
            ec = calls.tryLock(handle_, kind, held);
            if (!ec && held) return ec;
        }
        if (ec == std::errc::no_lock_available || ec == std::errc::operation_not_supported ||
            ec == std::errc::function_not_supported) {
            held = true;  // no locks on this file system: a save goes on as it would without them
            return {};
        }
        if (ec) return ec;
        const auto now = calls.now();
        if (!deadline) deadline = now + calls.lockWait;
        if (now >= *deadline) return {};
        calls.pause(calls.lockRetry);
    }
}

}  // namespace vantrel::sys
