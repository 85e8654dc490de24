#include "StateFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace vantrel::statefile {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string Quoted(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return "\"" + std::string(utf8.begin(), utf8.end()) + "\"";
}

std::string Cause(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// The file must be an existing regular file; says what it is otherwise.
Result CheckIsFile(const std::filesystem::path& path, const char* whatToDo) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) return Result::Failed("Could not open " + Quoted(path) + ": " + ec.message() + ". " + whatToDo);
    if (std::filesystem::is_directory(status))
        return Result::Failed(Quoted(path) + " is a folder, not a save-state file. " + whatToDo);
    if (!std::filesystem::is_regular_file(status))
        return Result::Failed(Quoted(path) + " is not a regular file. " + whatToDo);
    return Result::Done();
}

Result CheckSize(std::FILE* file, const std::filesystem::path& path, std::uint32_t minimumSize,
                 const char* whatToDo) {
    errno = 0;
    if (std::fseek(file, 0, SEEK_END) != 0)
        return Result::Failed("Could not read " + Quoted(path) + ": " + Cause(errno) + ". " + whatToDo);
    const long size = std::ftell(file);
    if (size < 0)
        return Result::Failed("Could not read " + Quoted(path) + ": " + Cause(errno) + ". " + whatToDo);
    if (static_cast<unsigned long>(size) < minimumSize)
        return Result::Failed(Quoted(path) + " is too short to be a save state: it has " + std::to_string(size) +
                              " bytes, and a save state has at least " + std::to_string(minimumSize) + ". " +
                              whatToDo);
    return Result::Done();
}

}  // namespace

Result Read(const std::filesystem::path& path, std::uint32_t offset, std::uint32_t length,
            std::uint32_t minimumSize, std::vector<std::uint8_t>& out) {
    constexpr const char* kWhatToDo = "Choose a save-state file and open it again.";
    if (auto r = CheckIsFile(path, kWhatToDo); r.failed()) return r;
    errno = 0;
    FileHandle file(Open(path, "rb"));
    if (!file) return Result::Failed("Could not open " + Quoted(path) + ": " + Cause(errno) + ". " + kWhatToDo);
    std::setvbuf(file.get(), nullptr, _IONBF, 0);  // the block comes in one read call, not through a buffer
    if (auto r = CheckSize(file.get(), path, minimumSize, kWhatToDo); r.failed()) return r;
    std::vector<std::uint8_t> bytes(length);
    errno = 0;
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return Result::Failed("Could not read " + Quoted(path) + ": " + Cause(errno) + ". " + kWhatToDo);
    out = std::move(bytes);
    return Result::Done();
}

Result Write(const std::filesystem::path& path, const Patches& patches, std::uint32_t minimumSize) {
    constexpr const char* kWhatToDo = "Nothing was saved. Check that the file still exists and is not read-only.";
    if (auto r = CheckIsFile(path, kWhatToDo); r.failed()) return r;
    errno = 0;
    FileHandle file(Open(path, "r+b"));
    if (!file)
        return Result::Failed("Could not open " + Quoted(path) + " for writing: " + Cause(errno) + ". " + kWhatToDo);
    if (auto r = CheckSize(file.get(), path, minimumSize, kWhatToDo); r.failed()) return r;

    auto failedPartWay = [&path](int error) {
        return Result::Failed("Writing to " + Quoted(path) + " failed: " + Cause(error) +
                              ". The save did not finish, so the file may hold only part of the new values. "
                              "Check the disk and save again.");
    };
    // Write each run of consecutive offsets with one call.
    for (std::size_t i = 0; i < patches.size();) {
        std::size_t end = i + 1;
        while (end < patches.size() && patches[end].offset == patches[end - 1].offset + 1) ++end;
        std::vector<std::uint8_t> run;
        for (std::size_t k = i; k < end; ++k) run.push_back(patches[k].value);
        errno = 0;
        if (std::fseek(file.get(), static_cast<long>(patches[i].offset), SEEK_SET) != 0 ||
            std::fwrite(run.data(), 1, run.size(), file.get()) != run.size())
            return failedPartWay(errno);
        i = end;
    }
    errno = 0;
    if (std::fflush(file.get()) != 0 || !FlushToDisk(file.get())) return failedPartWay(errno);
    errno = 0;
    if (std::fclose(file.release()) != 0) return failedPartWay(errno);
    return Result::Done();
}

}  // namespace vantrel::statefile
