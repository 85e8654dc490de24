// Runs the real vantrel-cli with arguments and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace vantrel::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

enum class As { Caller, Unprivileged };

// `as` Unprivileged runs it as the "nobody" user when the tests run as
// root, so that file permissions apply.
CliRun RunCli(const std::vector<std::string>& args, As as = As::Caller);

}  // namespace vantrel::testing
