// The kinds of state file, as the command line names them: the layers of
// the file `show` read.
#pragma once

#include <string>

#include "Containers.h"

namespace vantrel::cli {

// The layers' keys, outermost first, joined by "/": "retroarch/snes9x".
std::string FormatKey(const container::Format& format);
// The layers' names, outermost first: "RetroArch > Snes9x".
std::string FormatName(const container::Format& format);

}  // namespace vantrel::cli
