#include "Backups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "FileAccess.h"

namespace vantrel {
namespace {

// A copy's name: the state's own, a number that tells states of one name
// in different folders apart, and the time in UTC to the microsecond,
// which sorts as the times do: "game.000.1a2b3c4d.20270102T211500123456Z".
constexpr std::size_t kStampLength = 22;

std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// FNV-1a of the state's full path: the same for the same file in every run.
std::uint32_t PathNumber(const std::filesystem::path& state) {
    std::error_code ec;
    auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(state, ec), ec);
    if (ec) full = state;
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : full.string()) hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string Prefix(const std::filesystem::path& state) {
    return state.filename().string() + "." + Hex8(PathNumber(state)) + ".";
}

std::string Stamp(std::chrono::system_clock::time_point at) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%06lldZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long long>(micros % 1'000'000));
    return text;
}

// The time a stamp stands for; none for a name that holds none.
std::optional<std::chrono::system_clock::time_point> FromStamp(std::string_view stamp) {
    if (stamp.size() != kStampLength || stamp[8] != 'T' || stamp.back() != 'Z') return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    long long micros = 0;
    const std::string text(stamp);
    if (std::sscanf(text.c_str(), "%4d%2d%2dT%2d%2d%2d%6lldZ", &year, &month, &day, &hour, &minute, &second, &micros) != 7)
        return std::nullopt;
    // Days from the civil date (proleptic Gregorian), as the C++ calendar has them.
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second) + std::chrono::microseconds(micros);
}

Error Failed(const std::filesystem::path& state, const std::filesystem::path& folder, std::error_code ec) {
    Error error(ErrorKind::BackupFailed, state, ec);
    error.backups = folder;
    return error;
}

// Every copy in the folder, of any state, with the prefix it has.
struct Found {
    Backup backup;
    std::string prefix;
};

std::vector<Found> AllIn(const std::filesystem::path& folder) {
    std::vector<Found> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kStampLength + 10) continue;
        const auto taken = FromStamp(std::string_view(name).substr(name.size() - kStampLength));
        std::error_code sizeError;
        const auto size = it->file_size(sizeError);
        if (!taken || sizeError || !it->is_regular_file(sizeError)) continue;
        out.push_back({{it->path(), *taken, size}, name.substr(0, name.size() - kStampLength)});
    }
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.backup.taken > b.backup.taken; });
    return out;
}

}  // namespace

std::filesystem::path BackupFolder::Default() {
#if defined(_WIN32)
    // The profile's folder in UTF-16, whatever the code page.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local && *local) return std::filesystem::path(local) / "Vantrel" / "backups";
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state && std::filesystem::path(state).is_absolute()) return std::filesystem::path(state) / "vantrel" / "backups";
#endif
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "state" / "vantrel" / "backups";
}

BackupFolder::BackupFolder(std::filesystem::path folder, Clock now, std::size_t perState, std::uint64_t total)
    : folder_(std::move(folder)), now_(std::move(now)), perState_(perState), total_(total) {}

std::optional<Error> BackupFolder::Keep(const std::filesystem::path& state, const sys::File& file,
                                        std::uint64_t size) const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return Failed(state, folder_, ec);

    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    std::size_t done = 0;
    if (auto read = file.ReadAt(0, {bytes.get(), static_cast<std::size_t>(size)}, done)) return Failed(state, folder_, read);
    if (done != size) return Failed(state, folder_, std::make_error_code(std::errc::io_error));

    // Written whole and flushed under a name of its own, then given its
    // name: a copy that is there is whole.
    sys::File out;
    std::filesystem::path made;
    if (auto created = sys::File::CreateNew(folder_, out, made)) return Failed(state, folder_, created);
    std::size_t written = 0;
    std::error_code failed = out.WriteAt(0, {bytes.get(), static_cast<std::size_t>(size)}, written);
    if (!failed) failed = out.Flush();
    if (!failed) failed = out.GiveName(folder_, made);
    if (const auto closed = out.Close(); !failed) failed = closed;
    std::filesystem::path name;
    for (auto at = now_(); !failed; at += std::chrono::microseconds(1)) {
        name = folder_ / (Prefix(state) + Stamp(at));
        if (!std::filesystem::exists(name, ec)) break;  // a copy of the same microsecond
    }
    if (!failed) failed = sys::Rename(made, name);
    if (failed) {
        if (!made.empty()) (void)sys::Remove(made);
        return Failed(state, folder_, failed);
    }
    (void)sys::FlushFolder(folder_);
    Prune(state);
    return std::nullopt;
}

std::vector<Backup> BackupFolder::Of(const std::filesystem::path& state) const {
    std::vector<Backup> out;
    const std::string prefix = Prefix(state);
    for (const Found& found : AllIn(folder_))
        if (found.prefix == prefix) out.push_back(found.backup);
    return out;
}

void BackupFolder::Prune(const std::filesystem::path& state) const {
    std::error_code ec;
    const auto mine = Of(state);
    for (std::size_t k = perState_; k < mine.size(); ++k) std::filesystem::remove(mine[k].path, ec);
    // Then the oldest of all, while all of them take more than the limit;
    // the copy just made stays.
    std::vector<Found> all = AllIn(folder_);
    std::uint64_t sum = 0;
    for (const Found& found : all) sum += found.backup.size;
    for (std::size_t k = all.size(); k > 1 && sum > total_; --k) {
        std::filesystem::remove(all[k - 1].backup.path, ec);
        sum -= all[k - 1].backup.size;
    }
}

}  // namespace vantrel
