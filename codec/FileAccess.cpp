// The parts of the system layer that every platform shares: the one table
// of calls, the active table, and the loops over it that read, write and
// lock whole requests.
#include "FileAccess.h"

#include <optional>
#include <thread>
#include <vector>

#include "FileAccessPlatform.h"

namespace vantrel::sys {
namespace {

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
// sleep_for is a template; this wrapper has the exact signature the table's pointer needs.
void Pause(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

// A compile-time constant, so the active pointer is valid before any dynamic initializer runs. The
// two times allow roughly a hundred attempts at a busy lock.
constexpr Calls kSystemCalls{.open = platform::Open,
                             .status = platform::Status,
                             .readAt = platform::ReadAt,
                             .writeAt = platform::WriteAt,
                             .flush = platform::Flush,
                             .setModified = platform::SetModified,
                             .tryLock = platform::TryLock,
                             .close = platform::Close,
                             .pathStatus = platform::PathStatus,
                             .createUnnamed = platform::CreateUnnamed,
                             .linkUnnamed = platform::LinkUnnamed,
                             .createBeside = platform::CreateBeside,
                             .copyAttributes = platform::CopyAttributes,
                             .setPermissions = platform::SetPermissions,
                             .setOwner = platform::SetOwner,
                             .rename = platform::Rename,
                             .exchange = platform::Exchange,
                             .remove = platform::Remove,
                             .flushFolder = platform::FlushFolder,
                             .resolve = platform::Resolve,
                             .now = Now,
                             .pause = Pause,
                             .lockWait = std::chrono::milliseconds(2000),
                             .lockRetry = std::chrono::milliseconds(20)};

// The names in a folder; none where it cannot be read.
std::vector<std::filesystem::path> NamesIn(const std::filesystem::path& folder) {
    // Collected in full before the caller removes anything, so the folder does not change under
    // the iterator. The error_code overloads keep a failed read from throwing; a failure midway
    // ends the loop with the names found so far.
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename());
    return names;
}

// The table the layer uses: the system's, or one a test put in place.
constinit const Calls* active = &kSystemCalls;

}  // namespace

// Gives the system's table even while a ScopedCalls object has another one active.
const Calls& SystemCalls() { return kSystemCalls; }

// Keeps the address, not a copy, so `calls` must outlive this object. Nested objects must end in
// reverse order, since each puts back the table it found.
ScopedCalls::ScopedCalls(const Calls& calls) : previous_(active) { active = &calls; }
ScopedCalls::~ScopedCalls() { active = previous_; }

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a file to itself would close it.
    if (this != &other) {
        (void)Close();
        // The old handle is closed by now, or it would leak. Clearing other.open_ leaves one
        // owner; the number left in other.handle_ no longer counts.
        handle_ = other.handle_;
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

// A failure to close is lost here; a caller that must know of it calls Close first.
File::~File() { (void)Close(); }

std::error_code File::Open(const std::filesystem::path& path, Access access, File& file) {
    NativeHandle handle = 0;
    // On failure `file` keeps what it had. On success the assignment below closes any file it
    // still held, after the new one is open.
    if (auto ec = active->open(path, access, handle)) return ec;
    file = File();
    file.handle_ = handle;
    file.open_ = true;
    return {};
}

std::error_code File::CreateNew(const std::filesystem::path& folder, File& file, std::filesystem::path& made) {
    NativeHandle handle = 0;
    // Emptied first because GiveName reads it: empty means the file still needs a name.
    made.clear();
    auto ec = active->createUnnamed(folder, handle);
    // Only a missing feature leads to the named file; other failures, such as a full disk, go back
    // to the caller.
    if (ec == std::errc::operation_not_supported) ec = active->createBeside(folder, handle, made);
    if (ec) return ec;
    file = File();
    file.handle_ = handle;
    file.open_ = true;
    return {};
}

std::error_code File::GiveName(const std::filesystem::path& folder, std::filesystem::path& made) const {
    // createBeside already gave the file its name, so success is reported without a call.
    if (!made.empty()) return {};
    return active->linkUnnamed(handle_, folder, made);
}

std::error_code File::CopyAttributes(const File& to, std::string& which) const {
    return active->copyAttributes(handle_, to.handle_, which);
}

std::error_code File::Status(FileStatus& status) const { return active->status(handle_, status); }

// One call may give fewer bytes than asked, so the loop goes on behind what it has: for 10 bytes,
// a step of 6 is followed by a request for 4 at offset + 6. Reaching the end of the file is a
// success, so callers must compare `done` with the size they wanted.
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

// Bytes counted in `done` are already in the file when an error returns; nothing is undone here.
std::error_code File::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t& done) const {
    done = 0;
    while (done < bytes.size()) {
        std::size_t step = 0;
        if (auto ec = active->writeAt(handle_, offset + done, bytes.subspan(done), step)) return ec;
        // Going round again after a step of zero could loop forever.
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

// An empty error_code alone does not mean the lock was taken: a wait that ran out also returns
// one, with `held` false. Callers must look at both.
std::error_code File::Lock(LockKind kind, bool& held) const {
    // One table serves the whole wait, so the clock, the pause and the limits belong together.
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
        // Tested after an attempt, so the lock is tried at least once even with a lockWait of
        // zero, and once more after the last pause.
        if (now >= *deadline) return {};
        calls.pause(calls.lockRetry);
    }
}

std::error_code File::Close() {
    if (!open_) return {};
    // Cleared before the call, so a failed close is not repeated by the destructor; the system may
    // have given the same handle to another file by then.
    open_ = false;
    return active->close(handle_);
}

std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    return active->pathStatus(path, status);
}

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return active->rename(from, to);
}

std::error_code Exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    return active->exchange(a, b);
}

std::error_code Remove(const std::filesystem::path& path) { return active->remove(path); }

// Expects a bare name without its folder. The tail is 9 + 6 = 15 characters: ".vantrel-a1b2c3"
// matches by exact length, ".game.vantrel-a1b2c3" by the prefix found 15 from its end. The longer
// form needs at least one character after the first dot, and that length test also keeps substr in
// range. The last six characters are not examined.
bool IsNewFileName(const std::filesystem::path& name) {
    const std::string text = name.string();
    const std::size_t tail = kNewFilePrefix.size() + kNewFileEnding;
    if (text.size() == tail && text.starts_with(kNewFilePrefix)) return true;
    // Earlier versions: ".<state>" before the same ending.
    return text.size() > tail + 1 && text.front() == '.' &&
           std::string_view(text).substr(text.size() - tail, kNewFilePrefix.size()) == kNewFilePrefix;
}

void RemoveLeftovers(const std::filesystem::path& folder) {
    for (const std::filesystem::path& name : NamesIn(folder)) {
        if (!IsNewFileName(name)) continue;
        // A save under way holds its new file locked.
        File file;
        bool held = false;
        // Uses TryLock, not Lock: it does not wait for a busy file, and it passes on the error of
        // a file system without locks, where Lock would say `held`. There the file stays, since
        // nothing shows whether a save is using it.
        if (File::Open(folder / name, Access::Read, file) || file.TryLock(LockKind::Exclusive, held) || !held) continue;
        FileStatus status;
        // A folder or pipe that happens to have such a name is left alone. The lock lasts until
        // `file` closes at the end of this round, after the removal.
        if (file.Status(status) || status.kind != FileKind::Regular) continue;
        (void)Remove(folder / name);
    }
}

std::error_code FlushFolder(const std::filesystem::path& folder) { return active->flushFolder(folder); }

std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    return active->resolve(path, resolved);
}

}  // namespace vantrel::sys
