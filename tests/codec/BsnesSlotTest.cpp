// bsnes's own slots: a slot file (.bst) is encoded again as bsnes encodes
// it, and an archive of slots (.bsz) is read and written one slot at a
// time, the others kept as they were stored. The archives here are made
// with libzip and checked with it, apart from the codec.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Compressed.h"
#include "Containers.h"
#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

Bytes Fixture(const std::string& name) { return ReadAll(kFixtures / name); }

// The fixtures' slot, its state decoded, and where the work RAM lies in it.
const Bytes kSlot = Fixture("bsnes115-standalone-layout.bst");
constexpr std::size_t kWorkRam = 0x284;
constexpr std::uint32_t kHeroLevel = 0xE181, kHeroStrength = 0xE188;  // work-RAM addresses

// The values of the fixtures' state, as a save would write them.
EditorFields ItsFields() {
    TempDir dir;
    EditorFields fields;
    EXPECT_TRUE(LoadState(dir.Write("slot.bst", kSlot), fields).ok());
    return fields;
}

// ---- Slot files, encoded as bsnes encodes them --------------------------------

TEST(BsnesSlot, EncodedAgainUnchangedIsTheFixtureByteForByte) {
    const auto found = container::Recognise(MemorySource(kSlot));
    ASSERT_TRUE(found.ok());
    const auto encoded = container::Encode(found.value());
    ASSERT_TRUE(encoded.ok());
    EXPECT_TRUE(SameBytes(kSlot, encoded.value()));
    // The tests' own encoder is bsnes's too, for the runs below.
    EXPECT_TRUE(SameBytes(kSlot, BsnesSlot(Inside(kSlot))));
}

TEST(BsnesSlot, RunsAtTheEdgesOfTheEncodingComeBackAsTheyWent) {
    // Each written into zeros of the work RAM, its first and last bytes not zero.
    const auto alike = [](std::size_t n) { return Bytes(n, 0xA5); };
    const auto literals = [](std::size_t n) {
        Bytes b(n);
        for (std::size_t k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(k + 1);
        return b;
    };
    const auto then = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* what;
        Bytes run;
    } cases[] = {
        {"three alike: no repeat", alike(3)},
        {"four alike: the shortest repeat", alike(4)},
        {"131 alike: the longest repeat", alike(131)},
        {"132 alike: the longest repeat and one more", alike(132)},
        {"128 literals: the longest literal run", literals(128)},
        {"129 literals: the longest literal run and one more", literals(129)},
        {"127 literals, then four alike", then(literals(127), alike(4))},
        {"three alike among literals", then(then(literals(5), alike(3)), literals(5))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes state = Inside(kSlot);
        std::copy(c.run.begin(), c.run.end(), state.begin() + kWorkRam + 0x100);
        const Bytes file = BsnesSlot(state);

        TempDir dir;
        EditorFields fields;
        ASSERT_TRUE(LoadState(dir.Write("slot.bst", file), fields).ok());
        const auto found = container::Recognise(MemorySource(file));
        ASSERT_TRUE(found.ok());
        EXPECT_TRUE(SameBytes(state, found.value().inside));
        const auto encoded = container::Encode(found.value());
        ASSERT_TRUE(encoded.ok());
        EXPECT_TRUE(SameBytes(file, encoded.value()));
    }
}

// ---- Archives of several slots -------------------------------------------------

constexpr const char* kSlot1 = "Quick/Slot 1.bst";
constexpr const char* kSlot2 = "Quick/Slot 2.bst";

// Slot 1 as the fixture's archive stores it; slot 2 the same state with
// the Hero at level 30; and a file that is no slot.
struct TwoSlots {
    TwoSlots() {
        const std::vector<ZipEntry> fixture = ZipEntries(Fixture("bsnes115-standalone-layout.bsz"));
        EXPECT_EQ(fixture.size(), 1u);
        slot1 = fixture.at(0);
        EXPECT_EQ(slot1.name, kSlot1);
        state2 = Inside(slot1.bytes);
        state2.at(kWorkRam + kHeroLevel) = 29;
        archive = Zip({slot1, {kSlot2, BsnesSlot(state2)}, other});
        file = dir.Write("game.bsz", archive);
    }
    ZipEntry slot1;
    const ZipEntry other{"Quick/Slot 2.txt", {'n', 'o', 't', 'e'}};
    Bytes state2;
    Bytes archive;
    TempDir dir;
    std::filesystem::path file;
};

TEST(BsnesArchive, WithSeveralSlotsTheSlotMustBeNamed) {
    const TwoSlots a;
    const std::vector<std::string> both{kSlot1, kSlot2};
    const auto found = container::Recognise(MemorySource(a.archive));
    ASSERT_TRUE(found.failed());
    EXPECT_EQ(found.error().kind, ErrorKind::SlotNeeded);
    EXPECT_EQ(found.error().slotNames, both);

    EditorFields fields;
    for (const Error& error : {LoadState(a.file, fields).error(), IdentifyState(a.file).error(),
                               SaveState(a.file, ItsFields(), FieldSelection::Everything(), nullptr).error()}) {
        EXPECT_EQ(error.kind, ErrorKind::SlotNeeded);
        EXPECT_EQ(error.slotNames, both);
        EXPECT_EQ(error.path, a.file);
    }
    EXPECT_EQ(fields, EditorFields{});
    EXPECT_TRUE(SameBytes(a.archive, ReadAll(a.file)));
}

TEST(BsnesArchive, ANamedSlotIsTheOneRead) {
    const TwoSlots a;
    for (const auto& [slot, level] : {std::pair{kSlot1, "15"}, std::pair{kSlot2, "30"}}) {
        SCOPED_TRACE(slot);
        const auto found = container::Recognise(MemorySource(a.archive), true, slot);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found.value().format.slot, slot);
        EXPECT_EQ(found.value().format.workRam, kWorkRam);
        EXPECT_TRUE(SameBytes(Inside(a.archive, slot), found.value().inside));
        EditorFields fields;
        const auto loaded = LoadState(a.file, fields, slot);
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(loaded.value().format.slot, slot);
        EXPECT_EQ(fields.txtLevel[0], level);
    }
}

TEST(BsnesArchive, ASlotThatIsNotThereIsNamedWithThoseThatAre) {
    const TwoSlots a;
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::vector<std::string> slotNames;
    };
    const Case cases[] = {
        {"an archive without that slot", a.file, {kSlot1, kSlot2}},
        {"a state of no slots", a.dir.Write("plain.state", Fixture("bsnes115-libretro.state")), {}},
        {"a slot file of its own", a.dir.Write("slot.bst", kSlot), {}},
    };
    constexpr const char* kMissing = "Quick/Slot 3.bst";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes before = ReadAll(c.file);
        EditorFields fields;
        for (const Error& error : {LoadState(c.file, fields, kMissing).error(), IdentifyState(c.file, kMissing).error(),
                                   SaveState(c.file, ItsFields(), FieldSelection::Everything(), nullptr, kMissing).error()}) {
            EXPECT_EQ(error.kind, ErrorKind::NoSuchSlot);
            EXPECT_EQ(error.block, kMissing);
            EXPECT_EQ(error.slotNames, c.slotNames);
            EXPECT_EQ(error.path, c.file);
        }
        EXPECT_EQ(fields, EditorFields{});
        EXPECT_TRUE(SameBytes(before, ReadAll(c.file)));
    }
}

TEST(BsnesArchive, ASaveIntoASlotWritesThatEntryAloneAndTheArchiveStillOpens) {
    struct Case {
        const char* what;
        bool fromLoad;  // against the identity of a load of the slot, or into the slot as the save finds it
    };
    for (const Case& c : {Case{"the slot loaded", true}, Case{"the slot named", false}}) {
        SCOPED_TRACE(c.what);
        const TwoSlots a;
        EditorFields fields;
        const auto loaded = LoadState(a.file, fields, kSlot2);
        ASSERT_TRUE(loaded.ok());
        fields.txtStr[0] = "77";
        FieldSelection what;
        what.fields = {TextFieldRef{5, 0}};  // the Hero's strength
        const auto saved = c.fromLoad ? SaveState(a.file, fields, what, &loaded.value())
                                      : SaveState(a.file, fields, what, nullptr, kSlot2);
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.value().identity.format.slot, kSlot2);

        // Every entry whole and of its CRC-32; slot 1 and the other file as
        // they were stored, and slot 2 stored with its one byte changed.
        const std::vector<ZipEntry> entries = ZipEntries(ReadAll(a.file));
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0], a.slot1);
        EXPECT_EQ(entries[2], a.other);
        EXPECT_EQ(entries[1].name, kSlot2);
        EXPECT_EQ(entries[1].method, 0);
        Bytes expected = a.state2;
        expected.at(kWorkRam + kHeroStrength) = 77;
        EXPECT_TRUE(SameBytes(expected, Inside(entries[1].bytes)));
        EXPECT_TRUE(SameBytes(BsnesSlot(expected), entries[1].bytes));

        for (const auto& [slot, level, strength] :
             {std::tuple{kSlot1, "15", "22"}, std::tuple{kSlot2, "30", "77"}}) {
            EditorFields again;
            ASSERT_TRUE(LoadState(a.file, again, slot).ok()) << slot;
            EXPECT_EQ(again.txtLevel[0], level) << slot;
            EXPECT_EQ(again.txtStr[0], strength) << slot;
        }
    }
}

TEST(BsnesArchive, ASlotAfterMostOfTheArchiveIsSavedAndTheRestKept) {
    // The slot last, after a larger entry, deflated: written anew, the
    // archive's start was once freed twice.
    TempDir dir;
    ZipEntry slot = ZipEntries(Fixture("bsnes115-standalone-layout.bsz")).at(0);
    Bytes notes(30000);
    for (std::size_t k = 0; k < notes.size(); ++k) notes[k] = static_cast<std::uint8_t>(k * 7 % 251);
    const ZipEntry other{"notes.txt", notes, 8};
    const auto file = dir.Write("game.bsz", Zip({other, slot}));
    EditorFields fields;
    const auto loaded = LoadState(file, fields);
    ASSERT_TRUE(loaded.ok());
    fields.txtLevel[0] = "44";
    ASSERT_TRUE(SaveState(file, fields, loaded.value()).ok());
    const std::vector<ZipEntry> entries = ZipEntries(ReadAll(file));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], other);
    EditorFields again;
    ASSERT_TRUE(LoadState(file, again).ok());
    EXPECT_EQ(again.txtLevel[0], "44");
}

}  // namespace
}  // namespace vantrel
