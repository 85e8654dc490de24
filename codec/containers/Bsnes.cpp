// bsnes's states: the v094 layout the bsnes-mercury cores write, the v115
// layout of bsnes and its descendants, and bsnes's own slot files around
// the latter.
#include "Parts.h"

#include <algorithm>
#include <cstring>

namespace vantrel::container::parts {

// ---- bsnes-mercury (bsnes v094) --------------------------------------------
// "BST1", u32 version 27, the ROM's SHA-256 in hex, a description and a
// profile name; then the cartridge's SRAM (N bytes), the system's values
// (region, expansion port, CPU registers and frequency, counters) and the
// work RAM. The size is the profile's plus N.

namespace {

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

}  // namespace

Result<Found> LocateBsnes(const Extent& e) {
    constexpr auto id = ContainerId::Bsnes;
    std::array<std::uint8_t, kBsnesHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (const std::uint32_t version = Le32(header.data() + 4); version != kBsnesVersion)
        return BadNumber(id, FormatProblem::UnknownVersion, version);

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
    return InPlace(id, e.start + kBsnesWorkRamAt + sram);
}

// ---- bsnes v115 ------------------------------------------------------------
// "BST1", the u32 length of the whole state, a 16-byte version text, a
// description, the synchronize and fast-PPU bytes, the random generator's
// state; then the cartridge's SRAM (N bytes), the CPU's registers and its
// frequency, and the work RAM. The core loads only a state of the length
// it computes, so the length never changes.

namespace {

constexpr std::size_t kBsnes115VersionAt = 8;
constexpr std::size_t kBsnes115VersionLength = 16;
constexpr std::size_t kBsnes115SyncAt = 536;  // then the fast-PPU byte
constexpr std::size_t kBsnes115Header = 538;
constexpr std::uint64_t kBsnes115FrequencyAt = 606;  // + N
constexpr std::uint64_t kBsnes115WorkRamAt = 644;    // + N

// The SRAM sizes to try, smallest first: none, then 2 KiB, 4 KiB, ...
template <class Try>
std::optional<std::uint64_t> FirstSram(Try&& matches) {
    if (matches(0)) return 0;
    for (std::uint64_t n = 2048; n <= kLargestSram; n *= 2)
        if (matches(n)) return n;
    return std::nullopt;
}

// A version text: printable, padded with NULs.
bool VersionText(std::span<const std::uint8_t> text) {
    const auto end = std::find(text.begin(), text.end(), 0);
    return end != text.begin() && std::all_of(text.begin(), end, [](std::uint8_t c) { return c > 0x20 && c < 0x7F; }) &&
           std::all_of(end, text.end(), [](std::uint8_t c) { return c == 0; });
}

}  // namespace

// ares: "BST1", a synchronize byte, then a version text such as "v146".
bool IsAres(std::span<const std::uint8_t> head) {
    return head.size() >= 7 && StartsWith(head, kBsnesMagic) && head[4] <= 1 && head[5] == 'v' && IsDigit(head[6]);
}

Result<Found> LocateBsnes115(const Extent& e) {
    constexpr auto id = ContainerId::Bsnes115;
    std::array<std::uint8_t, kBsnes115Header> header{};
    std::array<std::uint8_t, 8> start{};
    if (auto error = ReadExactly(e, 0, start, id, FormatProblem::TruncatedHeader)) return *error;
    if (IsAres(start)) return NotAState(Foreign::Ares);
    const std::uint32_t length = Le32(start.data() + 4);
    // Neither bsnes-mercury's version nor the file's length: a version
    // number is small, a length of a state is not.
    if (length < kBsnes115WorkRamAt + kWorkRamSize) return BadNumber(ContainerId::Bsnes, FormatProblem::UnknownVersion, length);
    if (length != e.size) return Bad(id, FormatProblem::TotalSizeWrong, {}, e.size, length);
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    const auto version = std::span(header).subspan(kBsnes115VersionAt, kBsnes115VersionLength);
    if (!VersionText(version) || header[kBsnes115SyncAt] > 1 || header[kBsnes115SyncAt + 1] > 1)
        return Bad(id, FormatProblem::BadHeader);

    std::optional<Error> failed;
    const auto sram = FirstSram([&](std::uint64_t n) {
        if (failed || kBsnes115WorkRamAt + n + kWorkRamSize > e.size) return false;
        std::array<std::uint8_t, 4> word{};
        if (auto error = ReadExactly(e, kBsnes115FrequencyAt + n, word, id, FormatProblem::UnknownLayout)) {
            failed = std::move(error);
            return false;
        }
        const std::uint32_t frequency = Le32(word.data());
        return frequency == kNtscFrequency || frequency == kPalFrequency;
    });
    if (failed) return *failed;
    if (!sram) return Bad(id, FormatProblem::UnknownLayout);
    return InPlace(id, e.start + kBsnes115WorkRamAt + *sram);
}

// ---- bsnes's own slot files (.bst) ---------------------------------------
// 00 00 22 5A, the u32 sizes of the encoded state and of the encoded
// preview, the state and the preview. The state is run-length encoded: a
// u64 decoded length, then runs: a byte c < 128 and c + 1 bytes as they
// are, or a byte c >= 128 and one byte that stands for (c & 127) + 4.

namespace {

constexpr std::size_t kSlotHeader = 12;
constexpr std::size_t kRleLength = 8;
constexpr std::size_t kRleLiterals = 128;  // the most bytes one literal run holds
constexpr std::size_t kRleShortest = 4;    // the shortest repeat
constexpr std::size_t kRleLongest = kRleShortest + 127;

// The decoded state; `used` is how many bytes the encoding took.
Result<std::vector<std::uint8_t>> DecodeRle(std::span<const std::uint8_t> in, ContainerId id) {
    if (in.size() < kRleLength) return Bad(id, FormatProblem::TruncatedStream);
    const std::uint64_t length = Le64(in.data());
    if (length > kLargestInside) return Bad(id, FormatProblem::TooLarge, {}, length, kLargestInside);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(length));
    std::size_t at = kRleLength;
    while (out.size() < length) {
        if (at >= in.size()) return Bad(id, FormatProblem::TruncatedStream);
        const std::uint8_t c = in[at++];
        const std::size_t count = c < 128 ? std::size_t{c} + 1 : (c & 127u) + kRleShortest;
        if (count > length - out.size()) return Bad(id, FormatProblem::DamagedStream);
        if (c < 128) {
            if (in.size() - at < count) return Bad(id, FormatProblem::TruncatedStream);
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                       in.begin() + static_cast<std::ptrdiff_t>(at + count));
            at += count;
        } else {
            if (at >= in.size()) return Bad(id, FormatProblem::TruncatedStream);
            out.insert(out.end(), count, in[at++]);
        }
    }
    if (at != in.size()) return Bad(id, FormatProblem::ChunkLengthWrong);  // more than the state
    return out;
}

// Encoded as bsnes encodes it: a repeat wherever four or more bytes are
// alike, the bytes between in literal runs.
void EncodeRle(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    PutLe(out, data.size(), kRleLength);
    std::size_t base = 0, literals = 0;
    const auto flush = [&] {
        out.push_back(static_cast<std::uint8_t>(literals - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(base),
                   data.begin() + static_cast<std::ptrdiff_t>(base + literals));
        base += literals;
        literals = 0;
    };
    while (base + literals < data.size()) {
        const std::size_t from = base + literals;
        std::size_t same = 1;
        while (from + same < data.size() && data[from + same] == data[from] && same < kRleLongest) ++same;
        if (same < kRleShortest) {
            if (++literals == kRleLiterals) flush();
        } else {
            if (literals) flush();
            out.push_back(static_cast<std::uint8_t>(128 | (same - kRleShortest)));
            out.push_back(data[base]);
            base += same;
        }
    }
    if (literals) flush();
}

}  // namespace

Result<Found> DecodeBsnesSlot(std::span<const std::uint8_t> file, ContainerId outer) {
    constexpr auto id = ContainerId::BsnesSlot;
    if (file.size() < kSlotHeader) return Bad(id, FormatProblem::TruncatedHeader);
    if (!StartsWith(file, kBsnesSlotMagic)) return Bad(outer, FormatProblem::UnknownCore);
    const std::uint64_t stateSize = Le32(file.data() + 4), previewSize = Le32(file.data() + 8);
    if (stateSize + previewSize > file.size() - kSlotHeader) return Bad(id, FormatProblem::TruncatedStream);
    if (stateSize + previewSize < file.size() - kSlotHeader) return Bad(id, FormatProblem::DamagedStream);
    auto state = DecodeRle(file.subspan(kSlotHeader, static_cast<std::size_t>(stateSize)), id);
    if (!state.ok()) return state.error();
    Frame frame;
    frame.trailer.assign(file.begin() + static_cast<std::ptrdiff_t>(kSlotHeader + stateSize), file.end());
    return LocateInside(id, std::move(state.value()), std::move(frame), Allowed::Cores);
}

std::vector<std::uint8_t> EncodeSlotFile(std::span<const std::uint8_t> state, const Frame& frame) {
    std::vector<std::uint8_t> out(kBsnesSlotMagic.begin(), kBsnesSlotMagic.end());
    out.resize(kSlotHeader);
    EncodeRle(state, out);
    SetLe32(out, 4, out.size() - kSlotHeader);
    SetLe32(out, 8, frame.trailer.size());
    out.insert(out.end(), frame.trailer.begin(), frame.trailer.end());
    return out;
}

Result<Found> LocateBsnesSlot(const Extent& e) {
    auto whole = ReadWhole(e, ContainerId::BsnesSlot);
    if (!whole.ok()) return whole.error();
    return DecodeBsnesSlot(whole.value(), ContainerId::BsnesSlot);
}

Result<std::vector<std::uint8_t>> EncodeBsnesSlot(const Found& found) { return EncodeSlotFile(found.inside, found.frame); }

}  // namespace vantrel::container::parts
