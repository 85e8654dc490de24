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
#else
constexpr std::size_t kField = lookup::TextField(&EditorFields::txtAgi);
static_assert(fieldmap::kCharacterFields[kField].name == "txtAgi");
static_assert(fieldmap::kCharacterFields[lookup::TextField(&EditorFields::txtMPR)].name == "txtMPR");
static_assert(fieldmap::kEquipmentRuns[lookup::EquipmentRun(&EditorFields::cboArmor)].name == "cboArmor");
static_assert(fieldmap::kBoxRuns[lookup::BoxRun(&EditorFields::chkWep)].name == "chkWep");
constexpr std::string_view kName = VANTREL_FIELD_NAME(chkMoney);
static_assert(kName == "chkMoney");
#endif

}  // namespace vantrel
