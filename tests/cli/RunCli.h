// Runs the real vantrel-cli, or another program the tests build, with
// arguments and collects what it prints. On POSIX systems through fork and
// exec; on Windows through CreateProcessW, the arguments given as a UTF-16
// command line that CommandLineToArgvW splits into them again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

enum class As { Caller, Unprivileged };

struct RunOptions {
    // Unprivileged runs it as the "nobody" user when the tests run as
    // root, so that file permissions apply. POSIX only.
    As as = As::Caller;
    // A limit on the size of files it writes (ulimit -f), in bytes. POSIX only.
    std::optional<std::uint64_t> fileSizeLimit;
    // Where its standard output goes: a pipe the run collects, /dev/full
    // (every write fails with ENOSPC; POSIX only), nowhere (the descriptor
    // closed, on Windows no handle at all), or a pipe whose reading end is
    // closed before the program starts (Windows only: POSIX would end the
    // program with SIGPIPE).
    enum class Output { Collected, Full, Closed, Unread } output = Output::Collected;
    // Variables set for it, over the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment{};
    // Windows: the "\r\n" of its text-mode output kept as it wrote them;
    // otherwise they come back as "\n", as the POSIX program prints lines.
    bool keepLineEnds = false;
};

// On Windows the programs keep their copies of states in %LOCALAPPDATA%,
// which Wine sets to its own profile's folder whatever the test's
// environment says: a run gets the test's own state folder
// (XDG_STATE_HOME, which ctest gives each test) there instead, unless
// `environment` names LOCALAPPDATA itself.
CliRun RunCli(const std::vector<std::string>& args, const RunOptions& options = {});
CliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// A path from the UTF-8 a test writes its names in, and back. The narrow
// strings std::filesystem::path takes and gives are the system's bytes on
// POSIX, but on Windows not UTF-8 both ways, while the program takes its
// arguments as UTF-8 there.
std::filesystem::path Path(const std::string& utf8);
std::string Utf8(const std::filesystem::path& path);

// The test's own state folder as the programs it runs are given it: on
// Windows a whole path with the system's separators, as in %LOCALAPPDATA%.
// Empty when ctest gave the test none.
std::filesystem::path TestStateHome();

// vantrel-cli started and left running, its output thrown away, so that
// several runs overlap; the destructor waits for it.
class StartedCli {
public:
    explicit StartedCli(const std::vector<std::string>& args);
    ~StartedCli();
    StartedCli(const StartedCli&) = delete;
    StartedCli& operator=(const StartedCli&) = delete;
    // Waits for it to end: its exit status, -1 when it did not exit normally.
    int Wait();

private:
    struct Process;
    std::unique_ptr<Process> process_;
};

}  // namespace vantrel::testing
