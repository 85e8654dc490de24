// The three commands over the codec: show, diff and set.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace vantrel::cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;  // a value refused, or a file problem (its message says whether the file changed)
inline constexpr int kUsage = 2;

// Runs the command line `args` (without the program's name): results go
// to `out`, in one write at the end, problems to `err`. Gives the exit
// status; 1 when `out` cannot take the results.
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
