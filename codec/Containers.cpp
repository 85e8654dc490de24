#include "Containers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "FieldMap.h"

namespace vantrel {

std::error_code MemorySource::Read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const {
    done = 0;
    if (offset >= bytes_.size()) return {};
    done = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    std::memcpy(out.data(), bytes_.data() + offset, done);
    return {};
}

namespace container {
namespace {

// A stretch of a source: a state inside a wrapper lies in one.
struct Extent {
    const ByteSource& data;
    std::uint64_t start;
    std::uint64_t size;
};

Error Bad(ContainerId id, FormatProblem problem, std::string block = {}, std::uint64_t actual = 0,
          std::uint64_t required = 0) {
    Error error(ErrorKind::BadFormat);
    error.format = id;
    error.problem = problem;
    error.block = std::move(block);
    error.actualSize = actual;
    error.requiredSize = required;
    return error;
}

// Reads exactly out.size() bytes at `at` of the extent: nullopt when they
// were all there, false-y results as an Error (a short read is the
// format's `shortProblem`).
std::optional<Error> ReadExactly(const Extent& e, std::uint64_t at, std::span<std::uint8_t> out, ContainerId id,
                                 FormatProblem shortProblem, const std::string& block = {}) {
    if (at > e.size || e.size - at < out.size()) return Bad(id, shortProblem, block);
    std::size_t done = 0;
    if (auto ec = e.data.Read(e.start + at, out, done)) return Error(ErrorKind::ReadFailed, {}, ec);
    if (done < out.size()) return Bad(id, shortProblem, block);
    return std::nullopt;
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin(),
                                                     [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::string Name(const std::uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Block names seen so far, to refuse a second block of one name.
class SeenBlocks {
public:
    bool Add(const std::string& name) {
        if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
        names_.push_back(name);
        return true;
    }

private:
    std::vector<std::string> names_;
};

// ---- Snes9x ----------------------------------------------------------------
// "#!s9xsnp:" and four version digits and a line feed, then blocks: a
// three-letter name, ':', the length in six digits (or "--" and a
// big-endian u32), ':', the data. Work RAM is the data of block "RAM".

constexpr std::string_view kSnes9xMagic = "#!s9xsnp:";
constexpr std::size_t kSnes9xHeader = 14;
constexpr std::size_t kSnes9xBlockHeader = 11;

Result<Found> LocateSnes9x(const Extent& e) {
    constexpr auto id = ContainerId::Snes9x;
    std::array<std::uint8_t, kSnes9xHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (!std::all_of(header.begin() + 9, header.begin() + 13, IsDigit) || header[13] != '\n')
        return Bad(id, FormatProblem::BadHeader);

    SeenBlocks seen;
    std::optional<std::uint64_t> ram;
    std::uint64_t ramLength = 0;
    std::uint64_t at = kSnes9xHeader;
    while (at < e.size) {
        std::array<std::uint8_t, kSnes9xBlockHeader> h{};
        if (e.size - at < h.size()) return Bad(id, FormatProblem::DamagedBlock, {}, at);
        if (auto error = ReadExactly(e, at, h, id, FormatProblem::DamagedBlock)) return *error;
        const bool named = std::all_of(h.begin(), h.begin() + 3, [](std::uint8_t c) {
            return (c >= 'A' && c <= 'Z') || IsDigit(c);
        });
        if (!named || h[3] != ':' || h[10] != ':') return Bad(id, FormatProblem::DamagedBlock, {}, at);
        const std::string name = Name(h.data(), 3);
        std::uint64_t length = 0;
        if (h[4] == '-' && h[5] == '-') {
            length = Be32(h.data() + 6);
        } else if (std::all_of(h.begin() + 4, h.begin() + 10, IsDigit)) {
            for (int k = 4; k < 10; ++k) length = length * 10 + (h[static_cast<std::size_t>(k)] - '0');
        } else {
            return Bad(id, FormatProblem::DamagedBlock, {}, at);
        }
        if (!seen.Add(name)) return Bad(id, FormatProblem::DuplicateBlock, name);
        if (length > e.size - at - h.size()) return Bad(id, FormatProblem::BlockPastEnd, name);
        if (name == "RAM") {
            ram = at + h.size();
            ramLength = length;
        }
        at += h.size() + length;
    }
    if (!ram) return Bad(id, FormatProblem::MissingBlock, "RAM");
    if (ramLength != kWorkRamSize) return Bad(id, FormatProblem::WrongWorkRamSize, "RAM", ramLength, kWorkRamSize);
    return Found{{{id}, e.start + *ram}, {}};
}

// ---- bsnes-mercury (bsnes v094) --------------------------------------------
// "BST1", u32 version 27, the ROM's SHA-256 in hex, a description and a
// profile name; then the cartridge's SRAM (N bytes), the system's values
// (region, expansion port, CPU registers and frequency, counters) and the
// work RAM. The size is the profile's plus N.

constexpr std::string_view kBsnesMagic = "BST1";
constexpr std::uint32_t kBsnesVersion = 27;
constexpr std::size_t kBsnesHeader = 600;
constexpr std::size_t kBsnesProfileAt = 584;
constexpr std::size_t kBsnesProfileLength = 16;
constexpr std::uint64_t kBsnesSystemAt = 600;     // + N: region, expansion, ...
constexpr std::uint64_t kBsnesFrequencyAt = 53;   // from kBsnesSystemAt
constexpr std::uint64_t kBsnesWorkRamAt = 10915;  // + N
constexpr std::uint64_t kLargestSram = 512 * 1024;

struct BsnesProfile {
    std::string_view name;
    std::uint64_t size;  // of a state without SRAM
};
constexpr std::array<BsnesProfile, 3> kBsnesProfiles{{
    {"Accuracy", 289684}, {"Balanced", 375848}, {"Performance", 320941}}};

constexpr std::uint32_t kNtscFrequency = 21477272;
constexpr std::uint32_t kPalFrequency = 21281370;

// A cartridge's SRAM: none, or a power of two from 2 KiB on.
bool SramSize(std::uint64_t n) { return n == 0 || (n >= 2048 && n <= kLargestSram && (n & (n - 1)) == 0); }

Result<Found> LocateBsnes(const Extent& e) {
    constexpr auto id = ContainerId::Bsnes;
    std::array<std::uint8_t, kBsnesHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (const std::uint32_t version = Le32(header.data() + 4); version != kBsnesVersion)
        return Bad(id, FormatProblem::UnknownVersion, {}, version);

    const auto* text = reinterpret_cast<const char*>(header.data() + kBsnesProfileAt);
    const std::string_view profile(text, strnlen(text, kBsnesProfileLength));
    const auto match = std::find_if(kBsnesProfiles.begin(), kBsnesProfiles.end(),
                                    [&](const BsnesProfile& p) { return p.name == profile; });
    if (match == kBsnesProfiles.end()) return Bad(id, FormatProblem::UnknownProfile, std::string(profile));

    // The profile's size and the SRAM's make up the file.
    if (e.size < match->size || !SramSize(e.size - match->size))
        return Bad(id, FormatProblem::WrongSize, std::string(profile), e.size, match->size);
    const std::uint64_t sram = e.size - match->size;

    std::array<std::uint8_t, kBsnesFrequencyAt + 4> system{};
    if (auto error = ReadExactly(e, kBsnesSystemAt + sram, system, id, FormatProblem::UnknownLayout)) return *error;
    const std::uint32_t region = Le32(system.data());
    const std::uint32_t expansion = Le32(system.data() + 4);
    const std::uint32_t frequency = Le32(system.data() + kBsnesFrequencyAt);
    if (region > 1 || expansion > 1 || frequency != (region == 0 ? kNtscFrequency : kPalFrequency))
        return Bad(id, FormatProblem::UnknownLayout, std::string(profile));
    return Found{{{id}, e.start + kBsnesWorkRamAt + sram}, {}};
}

// ---- RetroArch -------------------------------------------------------------
// "RASTATE" and version 1, then blocks: a four-character id, a u32 size
// and the data padded to eight bytes; "MEM " holds the core's state, and
// "END " closes the list.

constexpr std::string_view kRetroArchMagic = "RASTATE";
constexpr std::size_t kRetroArchHeader = 8;
constexpr std::size_t kRetroArchBlockHeader = 8;

Result<Found> LocateCore(const Extent& e);

Result<Found> LocateRetroArch(const Extent& e) {
    constexpr auto id = ContainerId::RetroArch;
    std::array<std::uint8_t, kRetroArchHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (header[7] != 1) return Bad(id, FormatProblem::UnknownVersion, {}, header[7]);

    SeenBlocks seen;
    std::optional<Extent> mem;
    for (std::uint64_t at = kRetroArchHeader; at < e.size;) {
        std::array<std::uint8_t, kRetroArchBlockHeader> h{};
        if (e.size - at < h.size()) return Bad(id, FormatProblem::DamagedBlock, {}, at);
        if (auto error = ReadExactly(e, at, h, id, FormatProblem::DamagedBlock)) return *error;
        if (!std::all_of(h.begin(), h.begin() + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }))
            return Bad(id, FormatProblem::DamagedBlock, {}, at);
        const std::string name = Name(h.data(), 4);
        if (name == "END ") break;
        const std::uint64_t size = Le32(h.data() + 4);
        if (!seen.Add(name)) return Bad(id, FormatProblem::DuplicateBlock, name);
        if (size > e.size - at - h.size()) return Bad(id, FormatProblem::BlockPastEnd, name);
        if (name == "MEM ") mem.emplace(Extent{e.data, e.start + at + h.size(), size});
        at += h.size() + ((size + 7) & ~std::uint64_t{7});
    }
    if (!mem) return Bad(id, FormatProblem::MissingBlock, "MEM ");
    auto inner = LocateCore(*mem);
    if (!inner.ok()) return inner;
    inner.value().format.layers.insert(inner.value().format.layers.begin(), id);
    return inner;
}

// ---- ZSNES -----------------------------------------------------------------
// Flat, with the work RAM at 0xC13. The oldest files are taken without a
// look at their header; inside another container the header must be there.

constexpr std::string_view kZsnesMagic = "ZSNES Save State File";
constexpr std::uint64_t kZsnesMinimumSize = kZsnesWorkRam + fieldmap::kBlockEnd;

Result<Found> LocateZsnes(const Extent& e) {
    if (e.size < kZsnesMinimumSize) {
        Error error(ErrorKind::TooShort);
        error.actualSize = e.size;
        error.requiredSize = kZsnesMinimumSize;
        return error;
    }
    return Found{{{ContainerId::Zsnes}, e.start + kZsnesWorkRam}, {}};
}

// ---- The table -------------------------------------------------------------

constexpr std::size_t kHeadLength = 32;  // enough for every header's magic

struct Entry {
    Description description;
    // Whether the first bytes are this container's; `anyFile` as for Recognise.
    bool (*claims)(std::span<const std::uint8_t> head, bool anyFile);
    Result<Found> (*locate)(const Extent& e);
    bool core;  // an emulator's own state, as RetroArch wraps it
};

// In order: the first that claims a file decides.
const std::array<Entry, 4> kEntries{{
    {{ContainerId::Snes9x, "snes9x", "Snes9x", false},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kSnes9xMagic); }, LocateSnes9x, true},
    {{ContainerId::Bsnes, "bsnes", "bsnes", false},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kBsnesMagic); }, LocateBsnes, true},
    {{ContainerId::RetroArch, "retroarch", "RetroArch", true},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kRetroArchMagic); }, LocateRetroArch,
     false},
    {{ContainerId::Zsnes, "zsnes", "ZSNES", false},
     [](std::span<const std::uint8_t> head, bool anyFile) { return anyFile || StartsWith(head, kZsnesMagic); },
     LocateZsnes, false},
}};

const std::array<Description, kEntries.size()> kDescriptions = [] {
    std::array<Description, kEntries.size()> out{};
    for (std::size_t k = 0; k < kEntries.size(); ++k) out[k] = kEntries[k].description;
    return out;
}();

Result<Found> LocateFirst(const Extent& e, bool anyFile, bool coresOnly, ContainerId outer) {
    // The first bytes of the extent, as many as there are up to kHeadLength.
    std::array<std::uint8_t, kHeadLength> bytes;
    std::size_t done = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kHeadLength, e.size));
    if (auto ec = e.data.Read(e.start, std::span(bytes).first(wanted), done))
        return Error(ErrorKind::ReadFailed, {}, ec);
    const std::span<const std::uint8_t> head(bytes.data(), done);
    for (const Entry& entry : kEntries)
        if ((!coresOnly || entry.core) && entry.claims(head, anyFile)) return entry.locate(e);
    return Bad(outer, FormatProblem::UnknownCore);
}

Result<Found> LocateCore(const Extent& e) { return LocateFirst(e, false, true, ContainerId::RetroArch); }

}  // namespace

ContainerId CoreOf(const Format& format) { return format.layers.empty() ? ContainerId::Zsnes : format.layers.back(); }

bool Compressed(const Format& format) {
    return !format.layers.empty() &&
           (format.layers.front() == ContainerId::Gzip || format.layers.front() == ContainerId::Rzip);
}

Result<Found> Recognise(const ByteSource& data, bool anyFile) {
    return LocateFirst(Extent{data, 0, data.Size()}, anyFile, false, ContainerId::Zsnes);
}

std::span<const Description> Table() { return kDescriptions; }

const Description& Describe(ContainerId id) {
    for (const Description& d : kDescriptions)
        if (d.id == id) return d;
    return kDescriptions.back();
}

}  // namespace container
}  // namespace vantrel
