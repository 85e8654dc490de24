#include "Formats.h"

#include <vector>

namespace vantrel::cli {
namespace {

namespace ct = container;

// A file with no layer noted is a ZSNES state, as the codec reads it.
std::vector<ContainerId> Layers(const ct::Format& format) {
    if (format.layers.empty()) return {ct::CoreOf(format)};
    return format.layers;
}

template <class Part>
std::string Joined(const ct::Format& format, std::string_view separator, Part part) {
    std::string text;
    for (const ContainerId id : Layers(format)) {
        if (!text.empty()) text += separator;
        text += part(ct::Describe(id));
    }
    return text;
}

}  // namespace

std::string FormatKey(const ct::Format& format) {
    return Joined(format, "/", [](const ct::Description& d) { return d.key; });
}

std::string FormatName(const ct::Format& format) {
    return Joined(format, " > ", [](const ct::Description& d) { return d.name; });
}

}  // namespace vantrel::cli
