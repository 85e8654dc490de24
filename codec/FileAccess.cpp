// The parts of the system layer that every platform shares: the one table
// of calls, the active table, and the loops over it that read, write and
// lock whole requests.
#include "FileAccess.h"

#include <optional>
#include <thread>

#include "FileAccessPlatform.h"

namespace vantrel::sys {
namespace {

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
void Pause(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

constexpr Calls kSystemCalls{.open = platform::Open,
                             .status = platform::Status,
                             .readAt = platform::ReadAt,
                             .writeAt = platform::WriteAt,
                             .flush = platform::Flush,
                             .setModified = platform::SetModified,
                             .tryLock = platform::TryLock,
                             .close = platform::Close,
                             .pathStatus = platform::PathStatus,
                             .createBeside = platform::CreateBeside,
                             .setPermissions = platform::SetPermissions,
                             .setOwner = platform::SetOwner,
                             .rename = platform::Rename,
                             .remove = platform::Remove,
                             .flushFolder = platform::FlushFolder,
                             .resolve = platform::Resolve,
                             .now = Now,
                             .pause = Pause,
                             .lockWait = std::chrono::milliseconds(2000),
                             .lockRetry = std::chrono::milliseconds(20)};

// The table the layer uses: the system's, or one a test put in place.
constinit const Calls* active = &kSystemCalls;

}  // namespace

const Calls& SystemCalls() { return kSystemCalls; }

ScopedCalls::ScopedCalls(const Calls& calls) : previous_(active) { active = &calls; }
ScopedCalls::~ScopedCalls() { active = previous_; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        (void)Close();
        handle_ = other.handle_;
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

File::~File() { (void)Close(); }

std::error_code File::Open(const std::filesystem::path& path, Access access, File& file) {
    NativeHandle handle = 0;
    if (auto ec = active->open(path, access, handle)) return ec;
    file = File();
    file.handle_ = handle;
    file.open_ = true;
    return {};
}

std::error_code File::CreateBeside(const std::filesystem::path& folder, const std::filesystem::path& name, File& file,
                                   std::filesystem::path& made) {
    NativeHandle handle = 0;
    if (auto ec = active->createBeside(folder, name, handle, made)) return ec;
    file = File();
    file.handle_ = handle;
    file.open_ = true;
    return {};
}

std::error_code File::Status(FileStatus& status) const { return active->status(handle_, status); }

std::error_code File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const {
    done = 0;
    while (done < out.size()) {
        std::size_t step = 0;
        if (auto ec = active->readAt(handle_, offset + done, out.subspan(done), step)) return ec;
        if (step == 0) break;  // the end of the file
        done += step;
    }
    return {};
}

std::error_code File::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t& done) const {
    done = 0;
    while (done < bytes.size()) {
        std::size_t step = 0;
        if (auto ec = active->writeAt(handle_, offset + done, bytes.subspan(done), step)) return ec;
        if (step == 0) return std::make_error_code(std::errc::io_error);  // no progress and no reason
        done += step;
    }
    return {};
}

std::error_code File::Flush() const { return active->flush(handle_); }

std::error_code File::SetModified(std::int64_t modifiedNs) const { return active->setModified(handle_, modifiedNs); }

std::error_code File::SetPermissions(std::uint32_t permissions) const {
    return active->setPermissions(handle_, permissions);
}

std::error_code File::SetOwner(std::uint32_t owner, std::uint32_t group) const {
    return active->setOwner(handle_, owner, group);
}

std::error_code File::TryLock(LockKind kind, bool& held) const {
    held = false;
    return active->tryLock(handle_, kind, held);
}

std::error_code File::Lock(LockKind kind, bool& held) const {
    const Calls& calls = *active;
    // The wait counts from the first refusal: a lock had at once reads no clock.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (;;) {
        held = false;
        const std::error_code ec = calls.tryLock(handle_, kind, held);
        if (!ec && held) return {};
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

std::error_code File::Close() {
    if (!open_) return {};
    open_ = false;
    return active->close(handle_);
}

std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    return active->pathStatus(path, status);
}

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return active->rename(from, to);
}

std::error_code Remove(const std::filesystem::path& path) { return active->remove(path); }

std::error_code FlushFolder(const std::filesystem::path& folder) { return active->flushFolder(folder); }

std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    return active->resolve(path, resolved);
}

}  // namespace vantrel::sys
