// The commands over the codec: show, diff, set and formats.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace vantrel::cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;  // a value refused, or a file problem (its message says whether the file changed)
inline constexpr int kUsage = 2;
// diff's, as diff(1) and cmp(1) have them.
inline constexpr int kSame = 0;
inline constexpr int kDiffers = 1;
inline constexpr int kTrouble = 2;  // a file that cannot be read, a usage error, output lost

// Runs the command line `args` (without the program's name): results go
// to `out`, in one write at the end, problems to `err`. Gives the exit
// status; when `out` cannot take the results, 1 (diff: 2).
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
