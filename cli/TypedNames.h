// How a name typed on the command line finds a name of the tables: in any
// letter case, and with a plain apostrophe for the acute accent (U+00B4)
// of "Wolf´s Band", which keyboards seldom have.
#pragma once

#include <string_view>

namespace vantrel::cli {

bool SameName(std::string_view typed, std::string_view listed);

}  // namespace vantrel::cli
