// The system layer on POSIX systems: the table of its calls, which
// FileAccessPosix.h defines, and the file-size signal.
#include <csignal>

#include "FileAccess.h"

namespace vantrel::sys {

const Calls& SystemCalls() { return posix::kCalls; }

void ReportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vantrel::sys
