// Every kind of state file, through one contract: recognised by its
// content, read to the same values, edited only at the edited addresses
// (of the decoded data, for a file written whole), saved unchanged when
// no value changes (for Mesen2, whose deflater is not zlib's, the data
// it holds), and refused when damaged, with nothing written. The files
// were written by the real emulators from one work-RAM image
// (tests/fixtures); a few are made from them here.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "Compressed.h"
#include "Containers.h"
#include "FieldMap.h"
#include "FileAccess.h"
#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;
using container::Format;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

Bytes Fixture(const std::string& name) { return ReadAll(kFixtures / name); }

constexpr std::uint32_t kBlock = 0xCC24;  // work-RAM address of the first field

void Put(Bytes& b, std::size_t at, std::string_view text) { std::memcpy(b.data() + at, text.data(), text.size()); }
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// Snes9x 1.43 and older: the blocks of the newer format after their own
// header, of the same 14 bytes. No emulator of that age wrote a fixture.
Bytes OldSnes9x(const Bytes& state) {
    Bytes b = state;
    Put(b, 0, "#!snes9x:0001\n");
    return b;
}

// Mesen2's format 3: the same, with the ROM's SHA-1 in hex after the
// format's version.
Bytes Mesen2Format3(const Bytes& state) {
    Bytes b = state;
    PutLe32(b, 7, 3);
    b.insert(b.begin() + 11, 40, '0');
    return b;
}

// The Snes9x state with its RAM block's length in the long form: "--" and
// a big-endian u32 in the place of the six digits.
Bytes LongRamLength(const Bytes& state) {
    Bytes b = state;
    for (std::size_t at = 14; at + 11 <= b.size();) {
        const std::size_t length = std::stoul(std::string(reinterpret_cast<const char*>(&b[at + 4]), 6));
        if (std::string_view(reinterpret_cast<const char*>(&b[at]), 3) == "RAM") {
            Put(b, at + 4, "--");
            for (int k = 0; k < 4; ++k) b[at + 6 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
            return b;
        }
        at += 11 + length;
    }
    return b;
}

// What a save of the values a file holds leaves: the same bytes; for a
// bsnes archive, which libzip writes anew, the same entries; for Mesen2,
// whose deflater is not zlib's, the same header and inflated body.
enum class Unchanged { SameBytes, SameEntries, SameInside };

// One kind of file, by a fixture of it.
struct Kind {
    const char* name;  // test name
    const char* file;
    std::vector<ContainerId> layers;
    std::uint64_t workRam;  // offset of work-RAM address 0 in the file, or in the data a compressed one holds
    ErrorKind cutShort;     // what a copy cut to one byte less than a ZSNES state needs, or than itself, gives
    Unchanged unchanged = Unchanged::SameBytes;
    Bytes (*made)(const Bytes& fixture) = nullptr;  // the file the test makes of the fixture, if not the fixture
};

Bytes FileOf(const Kind& kind) {
    const Bytes fixture = Fixture(kind.file);
    return kind.made ? kind.made(fixture) : fixture;
}

using Id = ContainerId;
const Kind kKinds[] = {
    {"Zsnes", "zsnes-layout-built.zst", {Id::Zsnes}, 0xC13, ErrorKind::TooShort},
    {"Snes9xV14", "snes9x-1.63-v14.state", {Id::Snes9x}, 0x10B97, ErrorKind::BadFormat},
    {"Snes9xV12", "snes9x-v12.state", {Id::Snes9x}, 0x10B97, ErrorKind::BadFormat},
    {"Snes9x2010", "snes9x2010-libretro.state", {Id::Snes9x}, 0x10B89, ErrorKind::BadFormat},
    {"Snes9xOld", "snes9x-1.63-v14.state", {Id::Snes9xOld}, 0x10B97, ErrorKind::BadFormat, Unchanged::SameBytes, OldSnes9x},
    {"BsnesAccuracy", "bsnes-mercury-accuracy.state", {Id::Bsnes}, 0x2AA3, ErrorKind::BadFormat},
    {"BsnesAccuracySram", "bsnes-mercury-accuracy-sram8.state", {Id::Bsnes}, 0x4AA3, ErrorKind::BadFormat},
    {"BsnesBalanced", "bsnes-mercury-balanced.state", {Id::Bsnes}, 0x2AA3, ErrorKind::BadFormat},
    {"BsnesBalancedSram", "bsnes-mercury-balanced-sram8.state", {Id::Bsnes}, 0x4AA3, ErrorKind::BadFormat},
    {"BsnesPerformance", "bsnes-mercury-performance.state", {Id::Bsnes}, 0x2AA3, ErrorKind::BadFormat},
    {"BsnesPerformanceSram", "bsnes-mercury-performance-sram8.state", {Id::Bsnes}, 0x4AA3, ErrorKind::BadFormat},
    {"Bsnes115", "bsnes115-libretro.state", {Id::Bsnes115}, 0x284, ErrorKind::BadFormat},
    {"Bsnes115Sram", "bsnes115-libretro-sram8.state", {Id::Bsnes115}, 0x2284, ErrorKind::BadFormat},
    {"Bsnes115Of2021", "bsnes115-libretro-2021.state", {Id::Bsnes115}, 0x284, ErrorKind::BadFormat},
    {"BsnesHd", "bsnes-hd-libretro.state", {Id::Bsnes115}, 0x284, ErrorKind::BadFormat},
    {"BsnesSlot", "bsnes115-standalone-layout.bst", {Id::BsnesSlot, Id::Bsnes115}, 0x284, ErrorKind::BadFormat},
    {"BsnesArchive", "bsnes115-standalone-layout.bsz", {Id::BsnesArchive, Id::BsnesSlot, Id::Bsnes115}, 0x284, ErrorKind::BadFormat,
     Unchanged::SameEntries},
    {"Mesen2", "mesen2-2.1.1.mss", {Id::Mesen2}, 580, ErrorKind::BadFormat, Unchanged::SameInside},
    {"Mesen2Sram", "mesen2-2.1.1-sram8.mss", {Id::Mesen2}, 580, ErrorKind::BadFormat, Unchanged::SameInside},
    {"Mesen2Format3", "mesen2-2.1.1.mss", {Id::Mesen2}, 580, ErrorKind::BadFormat, Unchanged::SameInside, Mesen2Format3},
    {"MesenS", "mesen-s-libretro.state", {Id::MesenS}, 0x81, ErrorKind::BadFormat},
    {"MesenSSram", "mesen-s-libretro-sram8.state", {Id::MesenS}, 0x87, ErrorKind::BadFormat},
    // No header: a copy cut short is a file of no known kind, too short for ZSNES.
    {"Snes9x2005", "snes9x2005-libretro.state", {Id::Snes9x2005}, 0x10C4C, ErrorKind::TooShort},
    {"Snes9x2005Plus", "snes9x2005-plus-libretro.state", {Id::Snes9x2005}, 0x10C4C, ErrorKind::TooShort},
    {"RetroArchSnes9x", "retroarch-snes9x-raw.state1", {Id::RetroArch, Id::Snes9x}, 0x10BA7, ErrorKind::BadFormat},
    {"RetroArchBsnes", "retroarch-bsnes-mercury-balanced-raw.state1", {Id::RetroArch, Id::Bsnes}, 0x2AB3, ErrorKind::BadFormat},
    {"RetroArchBsnes115", "retroarch-bsnes115-raw.state", {Id::RetroArch, Id::Bsnes115}, 0x294, ErrorKind::BadFormat},
    {"RetroArchMesenS", "retroarch-mesen-s-raw.state", {Id::RetroArch, Id::MesenS}, 0x91, ErrorKind::BadFormat},
    {"RetroArchSnes9x2005", "retroarch-snes9x2005-raw.state", {Id::RetroArch, Id::Snes9x2005}, 0x10C5C, ErrorKind::BadFormat},
    // RPLY before MEM and ACHV after it: every byte of theirs is compared too.
    {"RetroArchRplyMemAchv", "synthetic-rastate-rply-mem-achv.state", {Id::RetroArch, Id::Snes9x}, 0x10BBF, ErrorKind::BadFormat},
    {"Snes9xLongRamLength", "snes9x-1.63-v14.state", {Id::Snes9x}, 0x10B97, ErrorKind::BadFormat, Unchanged::SameBytes,
     LongRamLength},
    // 289684 bytes: a MEM block padded to eight, which four would not.
    {"RetroArchBsnesAccuracy", "bsnes-mercury-accuracy.state", {Id::RetroArch, Id::Bsnes}, 0x2AB3, ErrorKind::BadFormat,
     Unchanged::SameBytes, [](const Bytes& b) { return RetroArchState(b); }},
    {"Snes9xGzip", "snes9x-standalone.000", {Id::Gzip, Id::Snes9x}, 0x10B97, ErrorKind::BadFormat},
    {"GzipProgram", "snes9x-standalone.000", {Id::Gzip, Id::Snes9x}, 0x10B97, ErrorKind::BadFormat, Unchanged::SameBytes,
     [](const Bytes& b) { return GzipNamed(Inside(b), "game.000"); }},
    {"RzipOtherChunks", "retroarch-snes9x-raw.state1", {Id::Rzip, Id::RetroArch, Id::Snes9x}, 0x10BA7, ErrorKind::BadFormat,
     Unchanged::SameBytes, [](const Bytes& b) { return Rzip(b, 65536); }},
    {"RetroArchRzipSnes9x", "retroarch-snes9x.state", {Id::Rzip, Id::RetroArch, Id::Snes9x}, 0x10BA7, ErrorKind::BadFormat},
    {"RetroArchRzipBsnes", "retroarch-bsnes-mercury-balanced.state", {Id::Rzip, Id::RetroArch, Id::Bsnes}, 0x2AB3, ErrorKind::BadFormat},
    {"RetroArchRzipBsnes115", "retroarch-bsnes115.state", {Id::Rzip, Id::RetroArch, Id::Bsnes115}, 0x294, ErrorKind::BadFormat},
    {"RetroArchRzipMesenS", "retroarch-mesen-s.state", {Id::Rzip, Id::RetroArch, Id::MesenS}, 0x91, ErrorKind::BadFormat},
    {"RetroArchRzipSnes9x2005", "retroarch-snes9x2005.state", {Id::Rzip, Id::RetroArch, Id::Snes9x2005}, 0x10C5C,
     ErrorKind::BadFormat},
    {"RetroArchRzipRplyMemAchv", "synthetic-rastate-rply-mem-achv.state", {Id::Rzip, Id::RetroArch, Id::Snes9x}, 0x10BBF,
     ErrorKind::BadFormat, Unchanged::SameBytes, [](const Bytes& b) { return Rzip(b); }},
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it must stay in the
// namespace of Kind. Without it a failure would show the raw bytes of the struct.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

bool IsCompressed(const Kind& kind) { return container::Compressed(Format{kind.layers, 0, {}}); }

// Each TEST_P below runs once for every row of kKinds, so a new kind of file gets the whole
// contract by adding a row and its fixture.
class ContainerContract : public ::testing::TestWithParam<Kind> {};

// The values of the image, as every kind of file must show them.
EditorFields ImageFields() {
    EditorFields f;
    // Entries go hero, girl, sprite, but the two MP arrays start at the girl, as the hero has no
    // MP. The texts are what the editor shows, not what is stored: a level is stored as one less,
    // so "15" stands for byte 14.
    f.txtLevel = {"15", "12", "13"};
    f.txtHPL = {"250", "180", "190"};
    f.txtHPR = {"300", "200", "210"};
    f.txtMPL = {"20", "25"};
    f.txtMPR = {"30", "35"};
    f.txtStr = {"22", "12", "14"};
    f.txtAgi = {"18", "15", "20"};
    f.txtCon = {"20", "14", "13"};
    f.txtInt = {"8", "24", "29"};
    f.txtWis = {"10", "27", "21"};
    f.txtHit = {"55", "40", "45"};
    f.txtAtt = {"48", "30", "33"};
    f.txtEva = {"12", "16", "19"};
    f.txtDef = {"120", "85", "90"};
    f.txtMag = {"95", "110", "130"};
    // Slots not assigned below must load as nullopt, since the tests compare the whole struct. The
    // numbers are positions in the list, not item bytes: armor position 6, used in the edit test,
    // is stored as byte 27.
    f.cboHelmet.fill(std::nullopt);
    f.cboArmor.fill(std::nullopt);
    f.cboAcc.fill(std::nullopt);
    f.cboHelmet[0] = 1, f.cboHelmet[1] = 3, f.cboHelmet[2] = 7;
    f.cboArmor[0] = 1, f.cboArmor[1] = 4;
    f.cboAcc[0] = 1, f.cboAcc[1] = 3;
    return f;
}

TEST_P(ContainerContract, IsRecognisedByItsContent) {
    const Kind& kind = GetParam();
    const Bytes bytes = FileOf(kind);
    const auto found = container::Recognise(MemorySource(bytes));
    ASSERT_TRUE(found.ok()) << static_cast<int>(found.error().problem);
    EXPECT_EQ(found.value().format.layers, kind.layers);
    EXPECT_EQ(found.value().format.workRam, kind.workRam);
    // A compressed file is decompressed whole, as zlib itself reads it.
    const Bytes& data = IsCompressed(kind) ? found.value().inside : bytes;
    if (IsCompressed(kind))
        EXPECT_TRUE(SameBytes(Inside(bytes), found.value().inside));
    else
        EXPECT_TRUE(found.value().inside.empty());
    // The work RAM found is the image's, byte for byte.
    const Bytes image = Fixture("image.wram");
    ASSERT_GE(data.size(), kind.workRam + image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), data.begin() + static_cast<std::ptrdiff_t>(kind.workRam)));
}

TEST_P(ContainerContract, ShowsTheValuesOfTheImage) {
    TempDir dir;
    EditorFields fields;
    // A name of another kind: the content decides.
    const auto loaded = LoadState(dir.Write("renamed.zst", FileOf(GetParam())), fields);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(fields, ImageFields());
    EXPECT_EQ(loaded.value().format.layers, GetParam().layers);
}

// A copy of a kind's fixture, loaded.
struct Opened {
    explicit Opened(const Kind& kind)
        : original(FileOf(kind)), file(dir.Write("state", original)), loaded(LoadState(file, fields)) {
        if (loaded.ok()) identity = loaded.value();
    }
    TempDir dir;
    Bytes original;
    std::filesystem::path file;
    EditorFields fields;
    Result<FileIdentity> loaded;
    FileIdentity identity;
};

TEST_P(ContainerContract, AnEditChangesOnlyTheEditedAddresses) {
    const Kind& kind = GetParam();
    Opened o(kind);
    ASSERT_TRUE(o.loaded.ok());

    o.fields.txtLevel[0] = "50";   // Hero level, address 0xE181: byte 49
    o.fields.txtHPR[1] = "999";    // Girl maximum HP, 0xE384: word 0x03E7
    o.fields.cboArmor[2] = 6;      // armor slot 3, 0xCC32: the second "Kung Fu Suit", 27
    // A TextFieldRef names the kind of field, then the character: {0, 0} is the hero's level and
    // {2, 1} the girl's maximum HP. A SlotRef names the run, then the slot: {1, 2} is the third
    // armor slot. An edit made above without its reference here would not be part of this save.
    FieldSelection what;
    what.fields = {TextFieldRef{0, 0}, TextFieldRef{2, 1}, SlotRef{1, 2}};
    const auto saved = SaveState(o.file, o.fields, what, &o.identity);
    ASSERT_TRUE(saved.ok());

    // Of a compressed file, the data it holds.
    Bytes expected = Inside(o.original);
    // Turns a work-RAM address into a place in the expected data. For a Snes9x state the hero's
    // level lies at 0x10B97 + 0xE181 = 0x1ED18. It returns a reference, so the lines below patch
    // `expected` directly.
    const auto at = [&](std::uint32_t address) -> std::uint8_t& { return expected[kind.workRam + address]; };
    at(0xE181) = 49;
    // Words are stored low byte first: 999 is 0x03E7, so E7 comes before 03.
    at(0xE384) = 0xE7, at(0xE385) = 0x03;
    at(0xCC32) = 27;
    EXPECT_TRUE(SameBytes(expected, Inside(ReadAll(o.file))));

    // Loads into fresh fields, so the values checked come from the saved file and not from the
    // edits still held in `o.fields`.
    EditorFields again;
    ASSERT_TRUE(LoadState(o.file, again).ok());
    EXPECT_EQ(again.txtLevel[0], "50");
    EXPECT_EQ(again.txtHPR[1], "999");
    EXPECT_EQ(again.cboArmor[2], 6);
}

TEST_P(ContainerContract, AWholeSaveWritesOnlyTheFieldTable) {
    // The window's save, straight after a load: the bytes it writes lie in
    // the field block, and the file (or the data it holds) keeps its length.
    const Kind& kind = GetParam();
    Opened o(kind);
    ASSERT_TRUE(o.loaded.ok());
    ASSERT_TRUE(SaveState(o.file, o.fields, o.identity).ok());
    const Bytes before = Inside(o.original), after = Inside(ReadAll(o.file));
    // Has to hold before the loop, which indexes `before` with positions taken from the length of
    // `after`.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); ++k)
        if (after[k] != before[k]) {
            // Bytes may differ, since a list without a selection can be written as an empty slot,
            // but just within this range. For the ZSNES kind it runs from 0xC13 + 0xCC24 = 0xD837
            // up to, but not including, 0xC13 + 0xE5CF = 0xF1E2.
            ASSERT_GE(k, kind.workRam + kBlock) << k;
            ASSERT_LT(k, kind.workRam + 0xE5CF) << k;
        }
}

// The fields a save writes that hold what the file holds: every text
// field, and every list that has a selection.
FieldSelection AsLoaded(const EditorFields& fields) {
    FieldSelection what;
    for (const FieldRef& field : FieldSelection::Everything().fields)
        if (std::holds_alternative<TextFieldRef>(field) ||
            (fields.*fieldmap::kEquipmentRuns[std::get<SlotRef>(field).run].lists)[static_cast<std::size_t>(
                std::get<SlotRef>(field).slot)])
            what.fields.push_back(field);
    return what;
}

TEST_P(ContainerContract, ASaveOfTheValuesItHoldsLeavesTheFileAsItWas) {
    // Nothing changes, so nothing is written: the same file, every byte.
    Opened o(GetParam());
    ASSERT_TRUE(o.loaded.ok());
    const auto saved = SaveState(o.file, o.fields, AsLoaded(o.fields), &o.identity);
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(SameBytes(o.original, ReadAll(o.file)));
    EXPECT_EQ(saved.value().identity, o.identity);
    const auto now = IdentifyState(o.file);
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(saved.value().identity, now.value());
}

TEST_P(ContainerContract, AnEditUndoneGivesBackWhatTheEmulatorWrote) {
    // Written whole twice, the second time with the values it first held:
    // the encoder writes as the emulator did, where it is zlib.
    const Kind& kind = GetParam();
    Opened o(kind);
    ASSERT_TRUE(o.loaded.ok());
    EditorFields edited = o.fields;
    edited.txtLevel[0] = "50";
    const auto first = SaveState(o.file, edited, AsLoaded(edited), &o.identity);
    ASSERT_TRUE(first.ok());
    const auto saved = SaveState(o.file, o.fields, AsLoaded(o.fields), &first.value().identity);
    ASSERT_TRUE(saved.ok());
    const Bytes after = ReadAll(o.file);
    switch (kind.unchanged) {
        case Unchanged::SameBytes: EXPECT_TRUE(SameBytes(o.original, after)); break;
        case Unchanged::SameEntries: EXPECT_EQ(ZipEntries(o.original), ZipEntries(after)); break;
        case Unchanged::SameInside:
            EXPECT_TRUE(SameBytes(Mesen2Header(o.original), Mesen2Header(after)));
            EXPECT_TRUE(SameBytes(Inside(o.original), Inside(after)));
            break;
    }
    // A file written whole is a new file now, and the identity says which.
    EXPECT_EQ(saved.value().identity.inode != first.value().identity.inode, IsCompressed(kind));
    const auto now = IdentifyState(o.file);
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(saved.value().identity, now.value());
}

TEST_P(ContainerContract, ADamagedFileIsRefusedAndLeftAsItWas) {
    const Kind& kind = GetParam();
    TempDir dir;
    Bytes damaged = FileOf(kind);
    // A block past the end, the wrong size, too short, or a stream cut short.
    damaged.resize(std::min(kStateSize, damaged.size()) - 1);
    const auto file = dir.Write("state", damaged);
    EditorFields fields;
    const auto loaded = LoadState(file, fields);
    ASSERT_TRUE(loaded.failed());
    EXPECT_EQ(loaded.error().kind, kind.cutShort);
    EXPECT_EQ(loaded.error().path, file);
    EXPECT_EQ(fields, EditorFields{});

    const auto saved = SaveState(file, ImageFields(), FieldSelection::Everything(), nullptr);
    ASSERT_TRUE(saved.failed());
    EXPECT_EQ(saved.error().kind, kind.cutShort);
    EXPECT_TRUE(SameBytes(damaged, ReadAll(file)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContainerContract, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// ---- Damage, kind by kind ---------------------------------------------------

// The offset of a Snes9x block's header, found by walking the blocks.
std::size_t Snes9xBlock(const Bytes& b, std::string_view name, std::size_t from = 14) {
    // A block is an 11-byte header followed by its data. The name fills bytes 0 to 2 and the
    // length, as six decimal digits, bytes 4 to 9. The first block starts at 14, after the file
    // header. A block of length 131072 therefore moves the walk on by 131083. The loop condition
    // keeps the whole header inside the data before it is read.
    for (std::size_t at = from; at + 11 <= b.size();) {
        if (std::string_view(reinterpret_cast<const char*>(&b[at]), 3) == name) return at;
        at += 11 + static_cast<std::size_t>(std::stoul(std::string(reinterpret_cast<const char*>(&b[at + 4]), 6)));
    }
    // Records a failure but does not stop the test, so after a missing block the caller goes on to
    // patch from offset 0.
    ADD_FAILURE() << "no block " << name;
    return 0;
}

// Where the first rzip chunk's length lies, and its stream.
constexpr std::size_t kFirstChunk = 20, kFirstStream = 24;

// Bytes no compressor can shrink, longer than a ZSNES state.
Bytes Noise(std::size_t size) {
    // The seed is fixed, so each run gets the same bytes and the same compressed file.
    std::mt19937 random(7);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// One more than the most a compressed file may hold.
const std::size_t kTooMuch = static_cast<std::size_t>(container::kLargestInside) + 1;

// Where Mesen-S keeps its memory manager's block: after the 40-byte hash,
// the Game Boy byte, the ROM's name and the CPU's block, each length first.
std::size_t MesenSMemoryBlock(const Bytes& b) {
    const std::size_t cpu = 56 + Le32(b, 52);
    return cpu + 4 + Le32(b, cpu);
}

// The record of `key` in Mesen2's inflated body: its key's first byte.
// A record is a NUL-terminated key, a u32 length and the value.
std::size_t Mesen2Record(const Bytes& body, std::string_view key) {
    for (std::size_t at = 0; at < body.size();) {
        const auto end = std::find(body.begin() + static_cast<std::ptrdiff_t>(at), body.end(), 0);
        const auto valueAt = static_cast<std::size_t>(end - body.begin()) + 5;
        if (std::string_view(reinterpret_cast<const char*>(&body[at]), valueAt - 5 - at) == key) return at;
        at = valueAt + Le32(body, valueAt - 4);
    }
    ADD_FAILURE() << "no record " << key;
    return 0;
}
constexpr std::string_view kMesen2WorkRam = "memoryManager.workRam";

// A Mesen2 file whose inflated body `change` has changed.
void ChangeMesen2Body(Bytes& b, const std::function<void(Bytes&)>& change) {
    Bytes body = Inside(b);
    change(body);
    b = WithMesen2Body(b, body);
}

// The CRC-32 an archive states for its first entry, in its local header
// and in the central directory.
void StateZipCrc(Bytes& b, std::uint32_t crc) {
    const std::string_view central("PK\x01\x02", 4);
    const auto at = std::search(b.begin(), b.end(), central.begin(), central.end());
    ASSERT_NE(at, b.end());
    PutLe32(b, 14, crc);
    PutLe32(b, static_cast<std::size_t>(at - b.begin()) + 16, crc);
}

struct Damage {
    const char* name;
    const char* file;
    std::function<void(Bytes&)> damage;
    ContainerId format;  // the layer reported
    FormatProblem problem;
    // The number the error names, where it names one: its version, method
    // or console, the offset of damage, or the size it has (and requires).
    std::optional<std::uint64_t> actual = {};
    std::optional<std::uint64_t> required = {};
};

const Damage kDamage[] = {
    {"Snes9xTruncatedHeader", "snes9x-1.63-v14.state", [](Bytes& b) { b.resize(12); }, ContainerId::Snes9x,
     FormatProblem::TruncatedHeader},
    {"Snes9xVersionNotDigits", "snes9x-1.63-v14.state", [](Bytes& b) { Put(b, 9, "00x4"); }, ContainerId::Snes9x,
     FormatProblem::BadHeader},
    {"Snes9xRamLengthLies", "snes9x-1.63-v14.state", [](Bytes& b) { Put(b, Snes9xBlock(b, "RAM") + 4, "131073"); },
     ContainerId::Snes9x, FormatProblem::DamagedBlock},
    {"Snes9xRamShorter", "snes9x-1.63-v14.state",
     [](Bytes& b) {
         // A RAM block one byte short, with the file kept consistent after it.
         const std::size_t ram = Snes9xBlock(b, "RAM");
         Put(b, ram + 4, "131071");
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(ram + 11));
     },
     ContainerId::Snes9x, FormatProblem::WrongWorkRamSize},
    {"Snes9xNoRam", "snes9x-1.63-v14.state", [](Bytes& b) { Put(b, Snes9xBlock(b, "RAM"), "RAX"); }, ContainerId::Snes9x,
     FormatProblem::MissingBlock},
    {"Snes9xDuplicateBlock", "snes9x-1.63-v14.state", [](Bytes& b) { Put(b, Snes9xBlock(b, "SRA"), "RAM"); },
     ContainerId::Snes9x, FormatProblem::DuplicateBlock},
    {"Snes9xBlockPastEnd", "snes9x-1.63-v14.state", [](Bytes& b) { Put(b, Snes9xBlock(b, "TIM") + 4, "000999"); },
     ContainerId::Snes9x, FormatProblem::BlockPastEnd},
    {"BsnesTruncatedHeader", "bsnes-mercury-balanced.state", [](Bytes& b) { b.resize(400); }, ContainerId::Bsnes,
     FormatProblem::TruncatedHeader},
    {"BsnesUnknownVersion", "bsnes-mercury-balanced.state", [](Bytes& b) { PutLe32(b, 4, 28); }, ContainerId::Bsnes,
     FormatProblem::UnknownVersion},
    {"BsnesUnknownProfile", "bsnes-mercury-balanced.state", [](Bytes& b) { Put(b, 584, "Turbo\0\0\0"); },
     ContainerId::Bsnes, FormatProblem::UnknownProfile},
    {"BsnesOneByteLonger", "bsnes-mercury-balanced.state", [](Bytes& b) { b.push_back(0); }, ContainerId::Bsnes,
     FormatProblem::WrongSize},
    {"BsnesOtherProfileSize", "bsnes-mercury-balanced.state", [](Bytes& b) { Put(b, 584, "Accuracy"); },
     ContainerId::Bsnes, FormatProblem::WrongSize},
    {"BsnesNoFrequency", "bsnes-mercury-balanced.state", [](Bytes& b) { PutLe32(b, 653, 12345); }, ContainerId::Bsnes,
     FormatProblem::UnknownLayout},
    {"RetroArchUnknownVersion", "retroarch-snes9x-raw.state1", [](Bytes& b) { b[7] = 2; }, ContainerId::RetroArch,
     FormatProblem::UnknownVersion},
    {"RetroArchNoMem", "retroarch-snes9x-raw.state1", [](Bytes& b) { Put(b, 8, "MEMX"); }, ContainerId::RetroArch,
     FormatProblem::MissingBlock},
    {"RetroArchMemPastEnd", "retroarch-snes9x-raw.state1", [](Bytes& b) { PutLe32(b, 12, 0x7FFFFFFF); },
     ContainerId::RetroArch, FormatProblem::BlockPastEnd},
    {"RetroArchMemOfNoCore", "retroarch-snes9x-raw.state1", [](Bytes& b) { Put(b, 16, "#!xxxxxxx"); },
     ContainerId::RetroArch, FormatProblem::UnknownCore},
    {"RetroArchTwoMems", "snes9x-1.63-v14.state",
     [](Bytes& b) {
         const Bytes one = RetroArchState(b);
         Bytes two(one.begin(), one.end() - 8);  // without END
         two.insert(two.end(), one.begin() + 8, one.end());
         b = two;
     },
     ContainerId::RetroArch, FormatProblem::DuplicateBlock},
    {"RetroArchAroundZsnes", "zsnes-layout-built.zst", [](Bytes& b) { b = RetroArchState(b); }, ContainerId::RetroArch,
     FormatProblem::UnknownCore},
    {"RetroArchAroundRetroArch", "retroarch-snes9x-raw.state1", [](Bytes& b) { b = RetroArchState(b); },
     ContainerId::RetroArch, FormatProblem::UnknownCore},
    {"RetroArchDamagedCoreInside", "retroarch-bsnes-mercury-balanced-raw.state1",
     [](Bytes& b) { PutLe32(b, 16 + 4, 99); }, ContainerId::Bsnes, FormatProblem::UnknownVersion},

    {"GzipHeaderCut", "snes9x-standalone.000", [](Bytes& b) { b.resize(6); }, ContainerId::Gzip,
     FormatProblem::TruncatedHeader},
    {"GzipReservedFlag", "snes9x-standalone.000", [](Bytes& b) { b[3] = 0x20; }, ContainerId::Gzip,
     FormatProblem::BadHeader},
    {"GzipCutInHalf", "snes9x-standalone.000", [](Bytes& b) { b.resize(b.size() / 2); }, ContainerId::Gzip,
     FormatProblem::TruncatedStream},
    {"GzipTrailerCut", "snes9x-standalone.000", [](Bytes& b) { b.resize(b.size() - 3); }, ContainerId::Gzip,
     FormatProblem::TruncatedStream},
    {"GzipBadCrc", "snes9x-standalone.000", [](Bytes& b) { b[b.size() - 8] ^= 1; }, ContainerId::Gzip,
     FormatProblem::BadChecksum},
    {"GzipLengthLies", "snes9x-standalone.000", [](Bytes& b) { b[b.size() - 4] ^= 1; }, ContainerId::Gzip,
     FormatProblem::TotalSizeWrong},
    {"GzipGarbage", "snes9x-standalone.000", [](Bytes& b) { std::fill(b.begin() + 10, b.begin() + 40, 0xFF); },
     ContainerId::Gzip, FormatProblem::DamagedStream},
    {"GzipMoreAfterItsEnd", "snes9x-standalone.000", [](Bytes& b) { b.push_back(0); }, ContainerId::Gzip,
     FormatProblem::DamagedStream},
    {"GzipOfNoState", "snes9x-standalone.000", [](Bytes& b) { b = Gzip(PatternState()); }, ContainerId::Gzip,
     FormatProblem::UnknownCore},
    {"GzipLongerThanAZsnesStateOfNoState", "snes9x-standalone.000", [](Bytes& b) { b = Gzip(Noise(kStateSize)); },
     ContainerId::Gzip, FormatProblem::UnknownCore},
    {"GzipAroundGzip", "snes9x-standalone.000", [](Bytes& b) { b = Gzip(b); }, ContainerId::Gzip,
     FormatProblem::UnknownCore},
    {"GzipAroundADamagedState", "snes9x-standalone.000",
     [](Bytes& b) {
         // Damages the state under the compression and packs it again, so the gzip checksum and
         // length are right and the error has to come from the Snes9x layer.
         Bytes inside = Inside(b);
         Put(inside, Snes9xBlock(inside, "RAM"), "RAX");
         b = Gzip(inside);
     },
     ContainerId::Snes9x, FormatProblem::MissingBlock},
    {"GzipBomb", "snes9x-standalone.000", [](Bytes& b) { b = Gzip(Bytes(kTooMuch, 0)); }, ContainerId::Gzip,
     FormatProblem::TooLarge},

    {"RzipHeaderCut", "retroarch-snes9x.state", [](Bytes& b) { b.resize(15); }, ContainerId::Rzip,
     FormatProblem::TruncatedHeader},
    {"RzipNoChunkSize", "retroarch-snes9x.state", [](Bytes& b) { PutLe32(b, 8, 0); }, ContainerId::Rzip,
     FormatProblem::BadHeader},
    {"RzipCutInHalf", "retroarch-snes9x.state", [](Bytes& b) { b.resize(b.size() / 2); }, ContainerId::Rzip,
     FormatProblem::TruncatedStream},
    {"RzipChunkLongerThanItsStream", "retroarch-snes9x.state",
     [](Bytes& b) { PutLe32(b, kFirstChunk, b[kFirstChunk] + (b[kFirstChunk + 1] << 8) + 1); }, ContainerId::Rzip,
     FormatProblem::ChunkLengthWrong},
    {"RzipChunkShorterThanItsStream", "retroarch-snes9x.state",
     [](Bytes& b) { PutLe32(b, kFirstChunk, b[kFirstChunk] + (b[kFirstChunk + 1] << 8) - 1); }, ContainerId::Rzip,
     FormatProblem::ChunkLengthWrong},
    {"RzipChunksOfAnotherSize", "retroarch-snes9x.state", [](Bytes& b) { PutLe32(b, 8, kRzipChunk + 1); },
     ContainerId::Rzip, FormatProblem::ChunkLengthWrong},
    {"RzipTotalLies", "retroarch-snes9x.state", [](Bytes& b) { b[12] ^= 1; }, ContainerId::Rzip,
     FormatProblem::TotalSizeWrong},
    {"RzipBadAdler", "retroarch-snes9x.state",
     [](Bytes& b) { b[kFirstStream + b[kFirstChunk] + (b[kFirstChunk + 1] << 8) - 1] ^= 1; }, ContainerId::Rzip,
     FormatProblem::BadChecksum},
    {"RzipBadStreamHeader", "retroarch-snes9x.state", [](Bytes& b) { b[kFirstStream] = 0; }, ContainerId::Rzip,
     FormatProblem::DamagedStream},
    {"RzipGarbage", "retroarch-snes9x.state",
     [](Bytes& b) { std::fill(b.begin() + kFirstStream + 2, b.begin() + kFirstStream + 30, 0xFF); }, ContainerId::Rzip,
     FormatProblem::DamagedStream},
    {"RzipOfNoState", "retroarch-snes9x.state", [](Bytes& b) { b = Rzip(PatternState()); }, ContainerId::Rzip,
     FormatProblem::UnknownCore},
    {"RzipAroundRetroArchOfNoCore", "retroarch-snes9x.state",
     [](Bytes& b) { b = Rzip(RetroArchState(PatternState())); }, ContainerId::RetroArch, FormatProblem::UnknownCore},
    {"RzipDeclaresTooMuch", "retroarch-snes9x.state", [](Bytes& b) { b[12 + 3] = 0x01; }, ContainerId::Rzip,
     FormatProblem::TooLarge},
    {"RzipBomb", "retroarch-snes9x.state", [](Bytes& b) { b = Rzip(Bytes(kTooMuch, 0)); }, ContainerId::Rzip,
     FormatProblem::TooLarge},
    {"RzipBombThatDeclaresLittle", "retroarch-snes9x.state",
     [](Bytes& b) {
         b = Rzip(Bytes(kTooMuch, 0));
         PutLe32(b, 12, 1000);
     },
     ContainerId::Rzip, FormatProblem::TooLarge},
    {"RzipVersion2", "retroarch-snes9x.state", [](Bytes& b) { b[6] = 2; }, ContainerId::Rzip,
     FormatProblem::UnknownVersion, 2},
    {"GzipMethod9", "snes9x-standalone.000", [](Bytes& b) { b[2] = 9; }, ContainerId::Gzip, FormatProblem::UnknownMethod,
     9},

    {"Snes9xOldRamShorter", "snes9x-1.63-v14.state",
     [](Bytes& b) {
         b = OldSnes9x(b);
         const std::size_t ram = Snes9xBlock(b, "RAM");
         Put(b, ram + 4, "131071");
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(ram + 11));
     },
     ContainerId::Snes9xOld, FormatProblem::WrongWorkRamSize, 131071, 131072},

    // bsnes v115: the length field is the state's own, and the core loads
    // no other.
    {"Bsnes115LengthFieldWrong", "bsnes115-libretro.state", [](Bytes& b) { PutLe32(b, 4, Le32(b, 4) - 1); },
     ContainerId::Bsnes115, FormatProblem::TotalSizeWrong, 282231, 282230},
    {"Bsnes115OneByteLonger", "bsnes115-libretro.state", [](Bytes& b) { b.push_back(0); }, ContainerId::Bsnes115,
     FormatProblem::TotalSizeWrong, 282232, 282231},
    {"Bsnes115NoFrequency", "bsnes115-libretro.state", [](Bytes& b) { PutLe32(b, 606, 12345); }, ContainerId::Bsnes115,
     FormatProblem::UnknownLayout},
    {"Bsnes115SramNoFrequency", "bsnes115-libretro-sram8.state", [](Bytes& b) { PutLe32(b, 606 + 8192, 12345); },
     ContainerId::Bsnes115, FormatProblem::UnknownLayout},
    {"Bsnes115VersionNotText", "bsnes115-libretro.state", [](Bytes& b) { b[9] = 0x01; }, ContainerId::Bsnes115,
     FormatProblem::BadHeader},
    {"RetroArchAroundADamagedBsnes115", "retroarch-bsnes115-raw.state", [](Bytes& b) { b[16 + 8] = 0x01; },
     ContainerId::Bsnes115, FormatProblem::BadHeader},

    // bsnes's slot files: header, run-length encoded state, preview.
    {"BstStateCutShort", "bsnes115-standalone-layout.bst",
     [](Bytes& b) {
         b.pop_back();
         PutLe32(b, 4, Le32(b, 4) - 1);
     },
     ContainerId::BsnesSlot, FormatProblem::TruncatedStream},
    {"BstRunsLongerThanStated", "bsnes115-standalone-layout.bst", [](Bytes& b) { PutLe32(b, 12, Le32(b, 12) - 1); },
     ContainerId::BsnesSlot, FormatProblem::DamagedStream},
    {"BstPreviewSizeLies", "bsnes115-standalone-layout.bst", [](Bytes& b) { PutLe32(b, 8, 1000); },
     ContainerId::BsnesSlot, FormatProblem::TruncatedStream},
    {"BstMoreAfterItsParts", "bsnes115-standalone-layout.bst", [](Bytes& b) { b.push_back(0); },
     ContainerId::BsnesSlot, FormatProblem::DamagedStream},
    {"BstOfNoState", "bsnes115-standalone-layout.bst", [](Bytes& b) { b = BsnesSlot(PatternState()); },
     ContainerId::BsnesSlot, FormatProblem::UnknownCore},
    {"BstOfAnEmptyState", "bsnes115-standalone-layout.bst", [](Bytes& b) { b = BsnesSlot({}); },
     ContainerId::BsnesSlot, FormatProblem::UnknownCore},
    {"BstAroundADamagedState", "bsnes115-standalone-layout.bst",
     [](Bytes& b) {
         Bytes state = Inside(b);
         state.push_back(0);
         b = BsnesSlot(state);
     },
     ContainerId::Bsnes115, FormatProblem::TotalSizeWrong, 282232, 282231},

    // bsnes's archives of slots.
    {"BszEntryCrcWrong", "bsnes115-standalone-layout.bsz", [](Bytes& b) { StateZipCrc(b, Le32(b, 14) ^ 1); },
     ContainerId::BsnesArchive, FormatProblem::BadChecksum},
    {"BszCutShort", "bsnes115-standalone-layout.bsz", [](Bytes& b) { b.resize(b.size() - 30); },
     ContainerId::BsnesArchive, FormatProblem::TruncatedStream},
    // Another entry whose stored data a save could not copy: found on load.
    {"BszOtherEntryDamaged", "bsnes115-standalone-layout.bsz",
     [](Bytes& b) {
         b = Zip({ZipEntries(b).at(0), {"notes.txt", Bytes(100, 'n')}});
         const std::size_t second = std::search(b.begin() + 4, b.end(), std::begin("PK\x03\x04"),
                                                std::begin("PK\x03\x04") + 4) - b.begin();
         b.at(second + 3) ^= 0x40;  // its local header's signature
     },
     ContainerId::BsnesArchive, FormatProblem::DamagedStream},
    {"BszSlotOfNoSlotFile", "bsnes115-standalone-layout.bsz",
     [](Bytes& b) { b = Zip({{"Quick/Slot 1.bst", PatternState()}}); }, ContainerId::BsnesArchive,
     FormatProblem::UnknownCore},
    {"BszAroundADamagedSlot", "bsnes115-standalone-layout.bsz",
     [](Bytes& b) {
         Bytes slot = Fixture("bsnes115-standalone-layout.bst");
         PutLe32(slot, 8, 1000);
         b = Zip({{"Quick/Slot 1.bst", slot}});
     },
     ContainerId::BsnesSlot, FormatProblem::TruncatedStream},

    // Mesen2: header, screenshot, ROM name, then a zlib body of records.
    {"Mesen2UnknownFormatVersion", "mesen2-2.1.1.mss", [](Bytes& b) { PutLe32(b, 7, 5); }, ContainerId::Mesen2,
     FormatProblem::UnknownVersion, 5},
    {"Mesen2OtherConsole", "mesen2-2.1.1.mss", [](Bytes& b) { PutLe32(b, 11, 1); }, ContainerId::Mesen2,
     FormatProblem::UnknownConsole, 1},
    {"Mesen2BodyAdlerWrong", "mesen2-2.1.1.mss", [](Bytes& b) { b.back() ^= 1; }, ContainerId::Mesen2,
     FormatProblem::BadChecksum},
    {"Mesen2InflatedSizeLies", "mesen2-2.1.1.mss",
     [](Bytes& b) {
         const std::size_t body = Mesen2Header(b).size();
         PutLe32(b, body + 1, Le32(b, body + 1) + 1);
     },
     ContainerId::Mesen2, FormatProblem::TotalSizeWrong, 316053, 316054},
    {"Mesen2NoWorkRamKey", "mesen2-2.1.1.mss",
     [](Bytes& b) {
         ChangeMesen2Body(b, [](Bytes& body) { body[Mesen2Record(body, kMesen2WorkRam) + kMesen2WorkRam.size() - 1] = 'X'; });
     },
     ContainerId::Mesen2, FormatProblem::MissingBlock},
    {"Mesen2WorkRamOfWrongLength", "mesen2-2.1.1.mss",
     [](Bytes& b) {
         ChangeMesen2Body(b, [](Bytes& body) {
             const std::size_t length = Mesen2Record(body, kMesen2WorkRam) + kMesen2WorkRam.size() + 1;
             PutLe32(body, length, 0x20000 - 1);
             body.erase(body.begin() + static_cast<std::ptrdiff_t>(length + 4));
         });
     },
     ContainerId::Mesen2, FormatProblem::WrongWorkRamSize, 0x20000 - 1, 0x20000},

    // Mesen-S: flat blocks, format 9 only.
    {"MesenSFormat8", "mesen-s-libretro.state", [](Bytes& b) { PutLe32(b, 7, 8); }, ContainerId::MesenS,
     FormatProblem::UnknownVersion, 8},
    {"MesenSMemoryBlockPastEnd", "mesen-s-libretro.state",
     [](Bytes& b) { PutLe32(b, MesenSMemoryBlock(b), 0x7FFFFFFF); }, ContainerId::MesenS, FormatProblem::BlockPastEnd},
    {"MesenSWorkRamSizeWrong", "mesen-s-libretro.state", [](Bytes& b) { PutLe32(b, 0x81 - 4, 0x10000); },
     ContainerId::MesenS, FormatProblem::WrongWorkRamSize, 0x10000, 0x20000},
    {"RzipAroundADamagedMesenS", "retroarch-mesen-s.state",
     [](Bytes& b) {
         Bytes inside = Inside(b);
         PutLe32(inside, 16 + 7, 8);
         b = Rzip(inside);
     },
     ContainerId::MesenS, FormatProblem::UnknownVersion, 8},
    // Format 3's hash reaches past a file that ends inside it.
    {"Mesen2Format3CutInItsHash", "mesen2-2.1.1.mss",
     [](Bytes& b) {
         b = Mesen2Format3(b);
         b.resize(29);
     },
     ContainerId::Mesen2, FormatProblem::TruncatedHeader},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedState : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedState, IsRefusedWithWhatIsWrongAndNothingWritten) {
    const Damage& d = GetParam();
    Bytes bytes = Fixture(d.file);
    d.damage(bytes);
    TempDir dir;
    const auto file = dir.Write("state.zst", bytes);

    EditorFields fields;
    const auto loaded = LoadState(file, fields);
    ASSERT_TRUE(loaded.failed());
    EXPECT_EQ(loaded.error().kind, ErrorKind::BadFormat);
    EXPECT_EQ(loaded.error().format, d.format);
    EXPECT_EQ(loaded.error().problem, d.problem);
    if (d.actual) {
        const Error& e = loaded.error();
        switch (d.problem) {
            case FormatProblem::UnknownVersion:
            case FormatProblem::UnknownMethod:
            case FormatProblem::UnknownConsole: EXPECT_EQ(e.number, *d.actual); break;
            case FormatProblem::DamagedBlock: EXPECT_EQ(e.offset, *d.actual); break;
            default: EXPECT_EQ(e.actualSize, *d.actual); break;
        }
    }
    if (d.required) {
        EXPECT_EQ(loaded.error().requiredSize, *d.required);
    }
    EXPECT_EQ(loaded.error().path, file);

    const auto saved = SaveState(file, ImageFields(), FieldSelection::Everything(), nullptr);
    ASSERT_TRUE(saved.failed());
    EXPECT_EQ(saved.error().kind, ErrorKind::BadFormat);
    EXPECT_EQ(saved.error().problem, d.problem);
    EXPECT_TRUE(SameBytes(bytes, ReadAll(file)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedState, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// ---- Files of other kinds ----------------------------------------------------

struct OtherKind {
    const char* name;
    std::string_view head;  // the first bytes of such a file
    Foreign looksLike;
};
const OtherKind kOtherKinds[] = {
    {"Png", {"\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16}, Foreign::Png},
    {"Jpeg", {"\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11}, Foreign::Jpeg},
    {"Pdf", "%PDF-1.7\n", Foreign::Pdf},
    {"Elf", {"\x7F" "ELF\x02\x01\x01\0", 8}, Foreign::Elf},
    {"Sqlite", {"SQLite format 3\0\x10\0", 18}, Foreign::Sqlite},
    {"Zstandard", {"\x28\xB5\x2F\xFD\x04\x58", 6}, Foreign::Zstandard},
    {"Xz", {"\xFD" "7zXZ\0\0\x04", 8}, Foreign::Xz},
    {"Bzip2", "BZh91AY&SY", Foreign::Bzip2},
    {"SevenZip", {"7z\xBC\xAF\x27\x1C\0\x04", 8}, Foreign::SevenZip},
    {"EmptyZip", {"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22}, Foreign::Zip},
    {"ZipOfNoSlots", {}, Foreign::Zip},  // made with libzip
    {"Ares", {"BST1\x01v146", 9}, Foreign::Ares},
};

// A file of that kind of `size` bytes: its head, then noise; or a ZIP of
// one stored text file.
Bytes OfOtherKind(const OtherKind& kind, std::size_t size) {
    if (kind.head.empty()) {
        const std::size_t around = Zip({{"notes.txt", {}}}).size();
        return Zip({{"notes.txt", Noise(size - around)}});
    }
    Bytes bytes(kind.head.begin(), kind.head.end());
    const Bytes rest = Noise(size - bytes.size());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

void PrintTo(const OtherKind& kind, std::ostream* out) { *out << kind.name; }

class OtherKindOfFile : public ::testing::TestWithParam<OtherKind> {};

// Loading, identifying and saving a file of another kind of `size` bytes.
void ExpectRefusedAndUnwritten(const OtherKind& kind, std::size_t size) {
    TempDir dir;
    const Bytes bytes = OfOtherKind(kind, size);
    ASSERT_EQ(bytes.size(), size);
    const auto file = dir.Write("state.zst", bytes);
    EditorFields fields;
    const auto loaded = LoadState(file, fields);
    const auto identified = IdentifyState(file);
    const auto saved = SaveState(file, ImageFields(), FieldSelection::Everything(), nullptr);
    EXPECT_TRUE(SameBytes(bytes, ReadAll(file)));
    EXPECT_EQ(fields, EditorFields{});
    for (const Result<FileIdentity>* r : {&loaded, &identified}) {
        ASSERT_TRUE(r->failed());
        EXPECT_EQ(r->error().kind, ErrorKind::NotAState);
        EXPECT_EQ(r->error().looksLike, kind.looksLike);
        EXPECT_EQ(r->error().path, file);
    }
    ASSERT_TRUE(saved.failed());
    EXPECT_EQ(saved.error().kind, ErrorKind::NotAState);
    EXPECT_EQ(saved.error().looksLike, kind.looksLike);
}

TEST_P(OtherKindOfFile, IsRefusedAsWhatItIsAndNeverWritten) {
    EXPECT_NE(container::LooksLike(GetParam().looksLike), "another kind of file");
    // As long as a ZSNES state: its size alone would not refuse it.
    ExpectRefusedAndUnwritten(GetParam(), kStateSize + 100);
}

TEST_P(OtherKindOfFile, OfTheLengthOfASnes9x2005StateIsRefusedToo) {
    // A snes9x2005 state has no header and is known by its length alone:
    // a file that begins as another kind of file is none, whatever its length.
    ExpectRefusedAndUnwritten(GetParam(), 562192);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherKindOfFile, ::testing::ValuesIn(kOtherKinds),
                         [](const ::testing::TestParamInfo<OtherKind>& info) { return std::string(info.param.name); });

// Reads through the system layer, counted.
std::uint64_t bytesRead = 0;
// Passes the read on to the real call and adds what was read, even when an error comes back with
// it. It relies on SystemCalls() giving the original functions while the replacement is installed;
// otherwise it would call itself without end.
std::error_code CountedRead(sys::NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out,
                            std::size_t& done) {
    const auto ec = sys::SystemCalls().readAt(handle, offset, out, done);
    bytesRead += done;
    return ec;
}

TEST(Containers, ACompressedFileLargerThanAnyStateIsRefusedUnread) {
    // The gzip magic needs its explicit length because it ends in a zero byte, at which a plain C
    // string would stop after three. The rzip magic has no zero byte and needs none.
    for (const std::string_view magic : {std::string_view("\x1F\x8B\x08\0", 4), std::string_view("#RZIPv\x01#")}) {
        TempDir dir;
        Bytes head(magic.begin(), magic.end());
        const auto file = dir.Write("big.state", head);
        // The 64-bit operand is needed, as shifting a 32-bit 1 by 32 is undefined. The result is 4
        // GiB, nearly all zeros after the magic.
        std::filesystem::resize_file(file, std::uint64_t{1} << 32);  // sparse: no disk taken
        sys::Calls calls = sys::SystemCalls();
        calls.readAt = CountedRead;
        const sys::ScopedCalls counted(calls);
        // The counter is shared by both rounds, so without this the second would start from the
        // total of the first.
        bytesRead = 0;
        EditorFields fields;
        const auto loaded = LoadState(file, fields);
        ASSERT_TRUE(loaded.failed());
        EXPECT_EQ(loaded.error().kind, ErrorKind::BadFormat);
        EXPECT_EQ(loaded.error().problem, FormatProblem::TooLarge);
        // For TooLarge this field carries the most that is accepted, whereas for TooShort it
        // carries the least.
        EXPECT_EQ(loaded.error().requiredSize, container::kLargestInside);
        // Leaves room for reading headers but not for reading the file through before its size is
        // refused.
        EXPECT_LT(bytesRead, 4096u);
    }
}

TEST(Containers, ACompressedFileThatHoldsExactlyTheMostIsRead) {
    // A ZSNES state, with its header, filled out to the limit; a byte more is a bomb.
    Bytes inside = Fixture("zsnes-layout-built.zst");
    inside.resize(static_cast<std::size_t>(container::kLargestInside), 0);
    for (const Bytes& file : {Gzip(inside), Rzip(inside)}) {
        const auto found = container::Recognise(MemorySource(file));
        ASSERT_TRUE(found.ok()) << static_cast<int>(found.error().problem);
        EXPECT_EQ(found.value().inside.size(), container::kLargestInside);
        EXPECT_EQ(found.value().format.workRam, container::kZsnesWorkRam);
    }
}

TEST(Containers, AFileWithoutAKnownHeaderIsAZsnesStateAsBefore) {
    // No header check: the oldest files open by their size alone.
    const Bytes plain = PatternState();
    const auto found = container::Recognise(MemorySource(plain));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().format.layers, std::vector<ContainerId>{ContainerId::Zsnes});
    EXPECT_EQ(found.value().format.workRam, 0xC13u);

    const Bytes shortFile(kStateSize - 1, 0);
    const auto refused = container::Recognise(MemorySource(shortFile));
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(refused.error().kind, ErrorKind::TooShort);
    EXPECT_EQ(refused.error().requiredSize, kStateSize);
    EXPECT_TRUE(refused.error().noHeader);

    // A ZSNES state cut short has its header: a state, too short.
    Bytes cut = Fixture("zsnes-layout-built.zst");
    cut.resize(kStateSize - 1);
    const auto tooShort = container::Recognise(MemorySource(cut));
    ASSERT_TRUE(tooShort.failed());
    EXPECT_EQ(tooShort.error().kind, ErrorKind::TooShort);
    EXPECT_FALSE(tooShort.error().noHeader);
}

TEST(Containers, InsideAWrapperOnlyAKnownHeaderIsTaken) {
    const Bytes plain = PatternState();
    // Passing false turns off the fallback to ZSNES by size, so the same bytes that the test above
    // accepts are refused here. Otherwise any long enough data in a wrapper would pass for a ZSNES
    // state.
    const auto inside = container::Recognise(MemorySource(plain), false);
    ASSERT_TRUE(inside.failed());
    EXPECT_EQ(inside.error().problem, FormatProblem::UnknownCore);

    // With a ZSNES header written over its start, the same data is taken even without the
    // fallback, so it was the missing header that caused the refusal.
    Bytes zsnes = plain;
    Put(zsnes, 0, "ZSNES Save State File V143\x1A\x8F");
    EXPECT_TRUE(container::Recognise(MemorySource(zsnes), false).ok());
}

}  // namespace
}  // namespace vantrel
