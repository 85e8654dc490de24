/*
 * Writes a command's text, flushes it and reports a failure of either step.
 */
#include "Output.h"

#include <cerrno>
#include <system_error>

#include "Arguments.h"
#include "Messages.h"

namespace vantrel::cli {

bool Deliver(std::string_view text, std::ostream& out, std::ostream& err) {
    // Cleared first, so that an error left by some earlier call is not reported as the cause.
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (out) return true;
    const int cause = errno;  // what the failed write or flush left
    err << kProgram << ": " << OutputLost(cause ? std::error_code(cause, std::generic_category()) : std::error_code{})
        << "\n";
    return false;
}

}  // namespace vantrel::cli
