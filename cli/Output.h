// What a command prints goes to standard output in one piece at the end,
// and a write that fails there (a full disk, a closed descriptor) is a
// failure of the command, not a silent success.
#pragma once

#include <ostream>
#include <string_view>

namespace vantrel::cli {

// Writes `text` to `out` and flushes it. False, with a message on `err`,
// when the write or the flush fails.
bool Deliver(std::string_view text, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
