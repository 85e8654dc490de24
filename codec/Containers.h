// The kinds of save-state file Vantrel reads, each recognised by its
// content, never by its name, and each mapping the file to where the
// console's work RAM lies in it. Every field lives at a work-RAM address,
// so one field table serves every format.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Result.h"

namespace vantrel {

// Bytes read by absolute offset: a file, or data held in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to out.size() bytes from `offset`; `done` fewer at the end.
    virtual std::error_code Read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const = 0;
};

// Bytes in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::error_code Read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

namespace container {

inline constexpr std::uint32_t kWorkRamSize = 0x20000;  // 128 KiB, $7E0000..$7FFFFF

// What a file was found to be: its layers, outermost first (RetroArch
// around Snes9x, say), and where work-RAM address 0 lies in the data of
// the innermost layer: the file itself, or the data a compressed layer
// holds.
// The layers, held in place: a file has at most three (a compressed layer
// around a wrapper around a state), so noting them allocates nothing.
class LayerList {
public:
    using value_type = ContainerId;
    using const_iterator = const ContainerId*;
    using iterator = const_iterator;
    static constexpr std::size_t kCapacity = 4;

    LayerList() = default;
    LayerList(std::initializer_list<ContainerId> ids) : LayerList(ids.begin(), ids.end()) {}
    LayerList(const std::vector<ContainerId>& ids) : LayerList(ids.data(), ids.data() + ids.size()) {}

    const_iterator begin() const { return ids_.data(); }
    const_iterator end() const { return ids_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    ContainerId front() const { return ids_[0]; }
    ContainerId back() const { return ids_[count_ - 1]; }
    // Never more than kCapacity layers: a compressed layer holds no other.
    void insert(const_iterator at, ContainerId id) {
        const auto k = static_cast<std::size_t>(at - begin());
        for (std::size_t i = count_; i > k; --i) ids_[i] = ids_[i - 1];
        ids_[k] = id;
        ++count_;
    }

    friend bool operator==(const LayerList& a, const LayerList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const LayerList& a, const std::vector<ContainerId>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    LayerList(const ContainerId* first, const ContainerId* last) {
        for (; first != last && count_ < kCapacity; ++first) ids_[count_++] = *first;
    }
    std::array<ContainerId, kCapacity> ids_{};
    std::uint8_t count_ = 0;
};

struct Format {
    LayerList layers;
    std::uint64_t workRam = 0;
    std::string slot;  // the entry of an archive of slots the state is, or none
    friend bool operator==(const Format&, const Format&) = default;
};

// The innermost layer: the emulator whose state it is.
ContainerId CoreOf(const Format& format);
// Whether the outermost layer is one the table writes whole (compressed or
// encoded): such a file is decoded into memory and written anew.
bool Compressed(const Format& format);

// A ZSNES state keeps the work RAM at this file offset, and is long
// enough for the last field there.
inline constexpr std::uint64_t kZsnesWorkRam = 0xC13;

// A compressed file may hold no more than this, and be no larger itself:
// far more than any emulator's state, far less than a machine's memory.
inline constexpr std::uint64_t kLargestInside = 16 * 1024 * 1024;

// What a save needs to write a file whose layers are written whole as the
// file had them: the bytes before the encoded state (the gzip header's
// time, flags, system and name; rzip's; Mesen2's header and screenshot),
// the bytes after it (a bsnes slot's preview), rzip's chunk size, and for
// an archive of slots the archive itself, whose other entries stay as
// they are.
struct Frame {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> trailer;
    std::uint32_t chunkSize = 0;
    std::vector<std::uint8_t> archive;
};

// What a file holds: its format, and for a compressed file the data
// inside it, where the work RAM lies, and its frame; `inside` is empty
// where the file is read and written in place.
struct Found {
    Format format;
    std::vector<std::uint8_t> inside;
    Frame frame;
};

// Finds what `data` holds, trying the containers in their order; the
// first whose header matches decides. A file whose header names a format
// but whose inside is wrong is refused (BadFormat), never taken for
// another format. With `anyFile`, a file no header matches is a ZSNES
// state, as the oldest files are; without it (inside another container)
// only a known header is taken. A compressed file is read whole and
// decompressed into `inside` (no more than kLargestInside), which must
// hold a state with a known header. The error has no path: the caller
// knows it.
// A file that begins as a common kind of file or another emulator's
// state, of a kind not in the table, is refused (NotAState), as is one
// whose header is a table entry's but names a version or layout that
// entry does not know (BadFormat). An archive of slots gives the state of
// `slot`; with no slot named, its only one (SlotNeeded when it has more,
// NoSuchSlot for a slot it lacks or a slot named for a file of no slots).
Result<Found> Recognise(const ByteSource& data, bool anyFile = true, std::string_view slot = {});

// The compressed file again, from `found.inside` as it is now, in the
// frame it was read with, deflated as the emulators deflate: a file read
// and encoded without a change is the same file, byte for byte. Only for
// a compressed format; fails (WriteFailed, no path) only without memory.
Result<std::vector<std::uint8_t>> Encode(const Found& found);

// One entry of the table of containers, for the front ends' lists.
struct Description {
    ContainerId id;
    std::string_view key;   // stable lower-case name, as in JSON: "snes9x"
    std::string_view name;  // as a person reads it: "Snes9x"
};
std::span<const Description> Table();
const Description& Describe(ContainerId id);

// What a file of a foreign kind is, as a person reads it: "a PNG image".
std::string_view LooksLike(Foreign kind);

}  // namespace container
}  // namespace vantrel
