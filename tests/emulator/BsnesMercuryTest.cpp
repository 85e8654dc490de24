// Edits checked by a real emulator: a bsnes-mercury libretro core runs our
// own cartridge (make_rom: it copies image.wram into work RAM and waits),
// writes a state, vantrel-cli edits it, and the core loads the edited state
// and shows the edits in its work RAM, and keeps them in its next state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "RunCli.h"
#include "StateFixture.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWramSize = 128 * 1024;
constexpr int kFramesToSave = 10;  // the copy is done within the first frame

// bsnes-mercury's BST1 state: header, then the cartridge's SRAM, then after
// a fixed run of chip state the work RAM.
constexpr std::size_t kWramInState = 10915;

// The field offsets are ZSNES file offsets; work RAM starts at 0xC13 there.
constexpr std::uint32_t Wram(std::uint32_t zsnesOffset) { return zsnesOffset - 0xC13; }

struct Profile {
    const char* name;
    const char* core;
    std::size_t stateSize;  // without SRAM
};

struct Case {
    Profile profile;
    std::size_t sram;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.profile.name << ", SRAM " << c.sram << " bytes"; }

const Profile kAccuracy{"Accuracy", "bsnes_mercury_accuracy_libretro.so", 289684};
const Profile kBalanced{"Balanced", "bsnes_mercury_balanced_libretro.so", 375848};
const Profile kPerformance{"Performance", "bsnes_mercury_performance_libretro.so", 320941};

// One value of each kind, on every character and in every inventory run,
// and where in work RAM it must land.
struct Edit {
    std::string argument;
    std::uint32_t wram;
    Bytes bytes;
};

const std::vector<Edit> kEdits{
    {"hero.level=50", Wram(0xED94), {49}},             // level: byte + 1
    {"girl.max-hp=300", Wram(0xEF94 + 3), {0x2C, 0x01}},  // word, least significant first
    {"sprite.strength=99", Wram(0xF194 + 7), {99}},    // byte
    {"hero.defense=999", Wram(0xED94 + 36), {0xE7, 0x03}},
    {"helmet.2=#5", Wram(0xD837 + 1), {5}},            // helmet byte = list position
    {"armor.3=#6", Wram(0xD843 + 2), {21 + 6}},        // armor bytes start at 21
    {"accessory.1=Nothing", Wram(0xD84F), {0xFF}},     // an empty slot
    {"--max-money", Wram(0xD87D), {0x7F, 0x96, 0x98, 0x00}},
};

Bytes Image() { return ReadAll(fs::path(VANTREL_EMULATOR_FIXTURES) / "image.wram"); }

Bytes EditedImage() {
    Bytes wram = Image();
    for (const Edit& edit : kEdits) std::copy(edit.bytes.begin(), edit.bytes.end(), wram.begin() + edit.wram);
    return wram;
}

class BsnesMercury : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        core_ = fs::path(VANTREL_LIBRETRO_DIR) / GetParam().profile.core;
        if (!fs::exists(core_))
            GTEST_SKIP() << "the bsnes-mercury " << GetParam().profile.name << " core is not installed (no " << core_
                         << "); scripts/test.sh installs libretro-bsnes-mercury-*";
        rom_ = fs::path(VANTREL_EMULATOR_ROMS) / ("rom-sram" + std::to_string(GetParam().sram / 1024) + ".sfc");
    }

    // Runs the core on our ROM: from power-on, or from `load`. Returns the
    // host's complaint, empty on success.
    std::string Host(const fs::path* load, int frames, const fs::path* save, const fs::path* wram) const {
        std::vector<std::string> args{"--core", core_, "--rom", rom_, "--frames", std::to_string(frames)};
        if (load) args.insert(args.end(), {"--load", *load});
        if (save) args.insert(args.end(), {"--save", *save});
        if (wram) args.insert(args.end(), {"--wram", *wram});
        const CliRun run = RunProgram(VANTREL_LIBRETRO_HOST, args);
        return run.status == 0 ? std::string() : "status " + std::to_string(run.status) + ": " + run.err;
    }

    std::size_t WramInState() const { return kWramInState + GetParam().sram; }

    // `state` with the edits written straight at their work-RAM places.
    Bytes Patched(Bytes state) const {
        EXPECT_GE(state.size(), WramInState() + kWramSize);
        for (const Edit& edit : kEdits)
            for (std::size_t i = 0; i < edit.bytes.size(); ++i) state.at(WramInState() + edit.wram + i) = edit.bytes[i];
        return state;
    }

    // The core loads `state` and shows `expected` as its work RAM, and so
    // does the state it writes after one more frame.
    void ExpectCoreShows(const fs::path& state, const Bytes& expected) const {
        const fs::path next = dir_.path() / "next.state", wram = dir_.path() / "loaded.wram";
        ASSERT_EQ(Host(&state, 1, &next, &wram), "");
        EXPECT_TRUE(SameBytes(expected, ReadAll(wram))) << "work RAM after loading " << state.filename();
        ASSERT_EQ(Host(&next, 1, nullptr, &wram), "");
        EXPECT_TRUE(SameBytes(expected, ReadAll(wram))) << "work RAM after loading the core's next state";
    }

    TempDir dir_;
    fs::path core_, rom_;
};

// The harness itself: our ROM fills work RAM with the image, and the state
// has the size and layout the codec expects.
TEST_P(BsnesMercury, OurRomFillsWorkRamWithTheImage) {
    const fs::path state = dir_.path() / "fresh.state", wram = dir_.path() / "fresh.wram";
    ASSERT_EQ(Host(nullptr, kFramesToSave, &state, &wram), "");
    const Bytes image = Image();
    ASSERT_EQ(image.size(), kWramSize);
    EXPECT_TRUE(SameBytes(image, ReadAll(wram)));

    const Bytes bytes = ReadAll(state);
    EXPECT_EQ(bytes.size(), GetParam().profile.stateSize + GetParam().sram);
    ASSERT_GE(bytes.size(), WramInState() + kWramSize);
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(WramInState());
    EXPECT_TRUE(SameBytes(image, Bytes(first, first + kWramSize))) << "work RAM at " << WramInState() << " in the state";
}

// And the core takes edits made at that place.
TEST_P(BsnesMercury, StatePatchedAtWorkRamOffsetLoads) {
    const fs::path state = dir_.path() / "fresh.state";
    ASSERT_EQ(Host(nullptr, kFramesToSave, &state, nullptr), "");
    WriteAll(state, Patched(ReadAll(state)));
    ExpectCoreShows(state, EditedImage());
}

TEST_P(BsnesMercury, CliSetEditsLoadIntoTheCore) {
    const fs::path state = dir_.path() / "fresh.state";
    ASSERT_EQ(Host(nullptr, kFramesToSave, &state, nullptr), "");
    const Bytes expected = Patched(ReadAll(state));

    std::vector<std::string> args{"set", state.string()};
    for (const Edit& edit : kEdits) args.push_back(edit.argument);
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Exactly the edited bytes changed, at their work-RAM places, and the
    // size stayed.
    EXPECT_TRUE(SameBytes(expected, ReadAll(state)));
    ExpectCoreShows(state, EditedImage());
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.profile.name) + (info.param.sram ? "_Sram8K" : "_NoSram");
}

INSTANTIATE_TEST_SUITE_P(Cores, BsnesMercury,
                         ::testing::Values(Case{kAccuracy, 0}, Case{kAccuracy, 8192}, Case{kBalanced, 0},
                                           Case{kBalanced, 8192}, Case{kPerformance, 0}, Case{kPerformance, 8192}),
                         CaseName);

}  // namespace
}  // namespace vantrel::testing
