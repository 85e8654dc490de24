#include "FieldMap.h"

namespace vantrel::fieldmap {
namespace {

// The index into the field's array for a character, or none.
std::optional<int> IndexFor(const CharacterField& field, int character) {
    if (!field.magicUsersOnly) return character;
    return kCharacterRecords.at(static_cast<std::size_t>(character)).mpIndex;
}

}  // namespace

std::string* TextOf(EditorFields& fields, const CharacterField& field, int character) {
    const auto index = IndexFor(field, character);
    return index ? field.member(fields, *index) : nullptr;
}

const std::string* TextOf(const EditorFields& fields, const CharacterField& field, int character) {
    return TextOf(const_cast<EditorFields&>(fields), field, character);
}

}  // namespace vantrel::fieldmap
