// The kinds of state file, as the command line names them: the layers of
// the file `show` read, and the list `formats` prints.
#pragma once

#include <ostream>
#include <string>

#include "Containers.h"

namespace vantrel::cli {

// The layers' keys, outermost first, joined by "/": "retroarch/snes9x".
std::string FormatKey(const container::Format& format);
// The layers' names, outermost first: "RetroArch > Snes9x".
std::string FormatName(const container::Format& format);

// One line per kind the codec reads, in its order: key, name, whether a
// save writes into the file in place or writes the whole file anew, and
// the names its files usually have.
void ListFormats(std::ostream& out);

}  // namespace vantrel::cli
