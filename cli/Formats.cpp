/*
 * Turns a container::Format into the text the command line prints for it, and lists the kinds the
 * codec knows. FormatKey and FormatName walk the same layer list through Joined and differ in the
 * separator and the part they take from each description. ListFormats goes over the codec's table
 * twice, first to measure the columns and then to print the rows.
 */
#include "Formats.h"

#include <algorithm>
#include <vector>

#include "FileNames.h"

namespace vantrel::cli {
namespace {

namespace ct = container;

constexpr std::string_view kInPlace = "in place";
constexpr std::string_view kWhole = "written whole";

// A file with no layer noted is a ZSNES state, as the codec reads it.
std::vector<ContainerId> Layers(const ct::Format& format) {
    if (format.layers.empty()) return {ct::CoreOf(format)};
    return {format.layers.begin(), format.layers.end()};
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

std::string Padded(std::string_view text, std::size_t width) {
    // The comparison guards the subtraction: both sizes are unsigned, so a text longer than the
    // width would wrap round to a huge count.
    return std::string(text) + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::string FormatKey(const ct::Format& format) {
    return Joined(format, "/", [](const ct::Description& d) { return d.key; });
}

std::string FormatName(const ct::Format& format) {
    return Joined(format, " > ", [](const ct::Description& d) { return d.name; });
}

void ListFormats(std::ostream& out) {
    std::size_t keyWidth = 0, nameWidth = 0;
    for (const ct::Description& d : ct::Table()) {
        keyWidth = std::max(keyWidth, d.key.size());
        nameWidth = std::max(nameWidth, d.name.size());
    }
    const std::size_t howWidth = std::max(kInPlace.size(), kWhole.size());
    for (const ct::Description& d : ct::Table()) {
        // Compressed takes a whole format, so each kind is asked about as a file with that one
        // layer.
        const bool whole = ct::Compressed(ct::Format{{d.id}, 0, {}});
        std::string line = Padded(d.key, keyWidth + 2) + Padded(d.name, nameWidth + 2) +
                           Padded(whole ? kWhole : kInPlace, howWidth + 2);
        for (std::string_view pattern : filenames::Of(d.id)) line += std::string(pattern) + " ";
        // Drops the blanks that the padding and the pattern loop leave at the end of the line.
        out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }
}

}  // namespace vantrel::cli
