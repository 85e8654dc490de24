/*
 * Translates between names such as "armor.2" and FieldRef values, in both directions, using the
 * name tables of the header. A name is a group, a dot and an item, and the group is tried as a
 * character first, then as an equipment run. AllFields leaves out the values a character lacks,
 * and FindField refuses the same ones, so both agree on which fields exist.
 */
#include "FieldNames.h"

#include <algorithm>
#include <charconv>
#include <span>

namespace vantrel::cli {
namespace fm = fieldmap;
namespace {

// Whether the character has this value (the Hero has no MP).
bool HasValue(std::size_t row, int character) { return fm::ArrayIndex(fm::kCharacterFields[row], character).has_value(); }

// `row` must be one that `names` lists, as the search result is dereferenced directly.
std::string_view NameOfRow(std::span<const NamedRow> names, std::size_t row) {
    return std::find_if(names.begin(), names.end(), [&](const NamedRow& n) { return n.row == row; })->name;
}

}  // namespace

const std::vector<FieldRef>& AllFields() {
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::vector<FieldRef> fields = [] {
        std::vector<FieldRef> all;
        for (int c = 0; c < kCharacters; ++c)
            for (const NamedRow& value : kValueNames)
                if (HasValue(value.row, c)) all.push_back(TextFieldRef{value.row, c});
        for (const NamedRow& run : kRunNames)
            for (int k = 0; k < kSlots; ++k) all.push_back(SlotRef{run.row, k});
        return all;
    }();
    return fields;
}

std::string NameOf(const FieldRef& field) {
    if (const auto* text = std::get_if<TextFieldRef>(&field))
        return std::string(kCharacterNames[static_cast<std::size_t>(text->character)]) + "." +
               std::string(NameOfRow(kValueNames, text->field));
    const auto& slot = std::get<SlotRef>(field);
    return std::string(NameOfRow(kRunNames, slot.run)) + "." + std::to_string(slot.slot + 1);
}

std::optional<FieldRef> FindField(std::string_view name) {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view group = name.substr(0, dot);
    const std::string_view item = name.substr(dot + 1);

    for (std::size_t c = 0; c < kCharacterNames.size(); ++c) {
        if (kCharacterNames[c] != group) continue;
        const int character = static_cast<int>(c);
        for (const NamedRow& value : kValueNames)
            if (value.name == item && HasValue(value.row, character)) return TextFieldRef{value.row, character};
        // The group was a character, so the runs are not tried: "hero.mp" ends here.
        return std::nullopt;
    }
    for (const NamedRow& run : kRunNames) {
        if (run.name != group) continue;
        // Slots count from 1, in plain digits without leading zeros.
        int slot = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), slot);
        // An empty item already fails in from_chars, so front() is reached only with text present.
        // "2x" stops short of the end, "02" fails on its zero, and "-1" parses but is below 1.
        if (error != std::errc{} || end != item.data() + item.size() || item.front() == '0' || slot < 1 || slot > kSlots)
            return std::nullopt;
        return SlotRef{run.row, slot - 1};
    }
    return std::nullopt;
}

}  // namespace vantrel::cli
