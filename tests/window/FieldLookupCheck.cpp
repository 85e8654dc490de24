// Compiled alone by the build-failure tests (tests/window/CMakeLists.txt):
// the lookups the window's tables use, right as they stand, and with one
// kind of mistake each when VANTREL_MISTAKE names it; those must not compile.
#include <string_view>

#include "FieldLookup.h"

namespace vantrel {

#if defined(VANTREL_MISTAKE_MISSPELT_FIELD)
constexpr std::size_t kField = lookup::TextField(&EditorFields::txtAgility);
#elif defined(VANTREL_MISTAKE_FIELD_OUTSIDE_TABLE)
constexpr std::size_t kField = lookup::TextField(fieldmap::PerCharacter{});
#elif defined(VANTREL_MISTAKE_MISSPELT_RUN)
constexpr std::size_t kRun = lookup::EquipmentRun(&EditorFields::cboArmour);
#elif defined(VANTREL_MISTAKE_MISSPELT_NAME)
constexpr std::string_view kName = VANTREL_FIELD_NAME(chkMony);
#elif defined(VANTREL_MISTAKE_FIELD_WITHOUT_BOX)
// A layout that gives every field its box but wisdom.
static_assert(lookup::OneBoxPerTextField([](std::size_t field, int character) {
    const bool has = fieldmap::ArrayIndex(fieldmap::kCharacterFields[field], character).has_value();
    return has && field != lookup::TextField(&EditorFields::txtWis) ? 1 : 0;
}));
#elif defined(VANTREL_MISTAKE_RUN_WITHOUT_FRAME)
static_assert(lookup::OneFramePerRun(fieldmap::kEquipmentRuns.size(), [](std::size_t run) { return run == 0 ? 0 : 1; }));
#else
constexpr std::size_t kField = lookup::TextField(&EditorFields::txtAgi);
static_assert(fieldmap::kCharacterFields[kField].name == "txtAgi");
static_assert(fieldmap::kCharacterFields[lookup::TextField(&EditorFields::txtMPR)].name == "txtMPR");
static_assert(fieldmap::kEquipmentRuns[lookup::EquipmentRun(&EditorFields::cboArmor)].name == "cboArmor");
static_assert(fieldmap::kBoxRuns[lookup::BoxRun(&EditorFields::chkWep)].name == "chkWep");
constexpr std::string_view kName = VANTREL_FIELD_NAME(chkMoney);
static_assert(kName == "chkMoney");
// A box for every field a character has, and one frame per run.
static_assert(lookup::OneBoxPerTextField([](std::size_t field, int character) {
    return fieldmap::ArrayIndex(fieldmap::kCharacterFields[field], character).has_value() ? 1 : 0;
}));
static_assert(lookup::OneFramePerRun(fieldmap::kBoxRuns.size(), [](std::size_t) { return 1; }));
#endif

}  // namespace vantrel
