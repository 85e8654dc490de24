// Runs the real vantrel-cli, or another program the tests build, with
// arguments and collects what it prints.
#pragma once

#include <cstdint>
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
    // root, so that file permissions apply.
    As as = As::Caller;
    // A limit on the size of files it writes (ulimit -f), in bytes.
    std::optional<std::uint64_t> fileSizeLimit;
    // Where its standard output goes: a pipe the run collects, /dev/full
    // (every write fails with ENOSPC), or nowhere, the descriptor closed.
    enum class Output { Collected, Full, Closed } output = Output::Collected;
    // Variables set for it, over the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment{};
};

CliRun RunCli(const std::vector<std::string>& args, const RunOptions& options = {});
CliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace vantrel::testing
