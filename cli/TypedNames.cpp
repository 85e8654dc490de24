#include "TypedNames.h"

#include <string>

namespace vantrel::cli {
namespace {

constexpr std::string_view kAcuteAccent = "\u00B4";

// ASCII letters in lower case, and the acute accent as an apostrophe.
std::string Folded(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.substr(i).starts_with(kAcuteAccent)) {
            folded += '\'';
            i += kAcuteAccent.size() - 1;
        } else {
            const char c = name[i];
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return folded;
}

}  // namespace

bool SameName(std::string_view typed, std::string_view listed) { return Folded(typed) == Folded(listed); }

}  // namespace vantrel::cli
