/*
 * Wraps bytes in the containers that save states come in and opens them again, all in memory.
 * Deflated and Inflated do the zlib work for gzip, rzip and Mesen2 data, while bsnes slots have
 * their own run-length code and ZIP archives go through libzip. Inside chooses a decoder by a
 * file's first bytes and hands back the payload, passing through a file it does not recognise. The
 * decoders check stated sizes against the bytes present and throw std::runtime_error on a
 * mismatch. No state is kept between calls.
 */
#include "Compressed.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vantrel::testing {
namespace {

// Writes the low `bytes` bytes, least significant first, and drops higher bits silently: 300 in 4
// bytes becomes 2C 01 00 00. `bytes` may be 8 at most, the width of the value.
void PutLe(Bytes& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// Starts at the last byte, so each earlier one lands below it: 2C 01 gives 1, then 1 << 8 | 0x2C =
// 300. It checks no bounds; the caller must know that `bytes` bytes are there.
std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) value = value << 8 | p[k];
    return value;
}

// `data` deflated at level 6 with zlib's own framing: 31 for gzip, 15 for zlib.
Bytes Deflated(const std::uint8_t* data, std::size_t size, int windowBits) {
    // The zeroed allocator fields tell zlib to use its own malloc and free.
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // deflateBound covers the worst case for these settings, so the single Z_FINISH call below can
    // end the stream without a loop.
    Bytes out(deflateBound(&s, size) + 32);
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    // Ended before the result is looked at, so a throw does not leak zlib's memory.
    deflateEnd(&s);
    if (r != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// The size of the output need not be known beforehand. `used`, if given, receives how many input
// bytes the stream took; without it, bytes after the stream's end go unnoticed.
Bytes Inflated(const std::uint8_t* data, std::size_t size, int windowBits, std::size_t* used = nullptr) {
    z_stream s{};
    if (inflateInit2(&s, windowBits) != Z_OK) throw std::runtime_error("inflateInit2");
    Bytes out;
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    int r = Z_OK;
    // Input that stops early makes inflate return Z_BUF_ERROR once it can get no further, which
    // ends the loop and fails the Z_STREAM_END check below.
    while (r == Z_OK) {
        std::uint8_t buffer[65536];
        s.next_out = buffer;
        s.avail_out = sizeof buffer;
        r = inflate(&s, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
    }
    if (used) *used = s.total_in;
    inflateEnd(&s);
    if (r != Z_STREAM_END) throw std::runtime_error("not a whole compressed stream");
    return out;
}

bool Starts(const Bytes& file, const char* magic, std::size_t length) {
    return file.size() >= length && std::memcmp(file.data(), magic, length) == 0;
}

Bytes InsideRzip(const Bytes& file) {
    // The 20 bytes are the magic (8), the chunk size (4) and the total size (8). The chunk size is
    // not used here, since each chunk carries its own deflated length.
    if (file.size() < 20) throw std::runtime_error("rzip header cut short");
    Bytes out;
    for (std::size_t at = 20; at < file.size();) {
        if (file.size() - at < 4) throw std::runtime_error("rzip chunk length cut short");
        const auto length = static_cast<std::size_t>(Le(&file[at], 4));
        at += 4;
        // Compared with what is left rather than by adding to `at`, so a huge length cannot wrap
        // around.
        if (length > file.size() - at) throw std::runtime_error("rzip chunk past the end");
        const Bytes chunk = Inflated(&file[at], length, 15);
        out.insert(out.end(), chunk.begin(), chunk.end());
        at += length;
    }
    if (out.size() != Le(&file[12], 8)) throw std::runtime_error("rzip total size wrong");
    return out;
}

// ---- bsnes slots ------------------------------------------------------------
// 00 00 22 5A, the u32 sizes of the encoded state and preview, then both.
// Encoded: a u64 length, then a byte c < 128 and c + 1 bytes as they are,
// or a byte c >= 128 and one byte that stands for (c & 127) + 4 of it.

constexpr char kSlotMagic[] = "\x00\x00\x22\x5A";
constexpr std::size_t kSlotHeader = 12;

bool IsSlot(const Bytes& file) { return Starts(file, kSlotMagic, 4); }

// Bytes wait as literals between `first` and `at` until a run of four or more, or the end, writes
// them out. 05 07 07 07 07 07 becomes the u64 length 6, then 00 05 (one literal), then 81 07 (1 +
// 4 repeats).
Bytes RunLengthEncoded(const Bytes& data) {
    // These limits follow from the control byte: seven bits hold 0 to 127, meaning 4 to 131
    // repeats or 1 to 128 literals.
    constexpr std::size_t kShortestRun = 4, kLongestRun = 131, kMostLiterals = 128;
    Bytes out;
    PutLe(out, data.size(), 8);
    std::size_t first = 0;  // of the literals not yet written
    std::size_t at = 0;
    // Splits long stretches, 300 literals into 128, 128 and 44, and writes nothing if none wait.
    // It leaves `first` alone, so the caller must move it on past the run.
    const auto literals = [&] {
        for (std::size_t from = first; from < at; from += kMostLiterals) {
            const std::size_t n = std::min(kMostLiterals, at - from);
            out.push_back(static_cast<std::uint8_t>(n - 1));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                       data.begin() + static_cast<std::ptrdiff_t>(from + n));
        }
    };
    while (at < data.size()) {
        std::size_t run = 1;
        while (at + run < data.size() && run < kLongestRun && data[at + run] == data[at]) ++run;
        if (run < kShortestRun) {
            // Moves one byte only, leaving it among the literals; the rest of a short run is
            // measured again from the next byte.
            ++at;
            continue;
        }
        literals();
        out.push_back(static_cast<std::uint8_t>(0x80 | (run - kShortestRun)));
        out.push_back(data[at]);
        at += run;
        first = at;
    }
    literals();
    return out;
}

// The stated length only decides when to stop. No memory is reserved from it, so an absurd length
// runs out of input and throws.
Bytes RunLengthDecoded(const std::uint8_t* in, std::size_t size) {
    if (size < 8) throw std::runtime_error("bsnes slot: encoded length cut short");
    const std::uint64_t length = Le(in, 8);
    Bytes out;
    std::size_t at = 8;
    while (out.size() < length) {
        if (at >= size) throw std::runtime_error("bsnes slot: encoded state cut short");
        const std::uint8_t c = in[at++];
        if (c < 0x80) {
            const std::size_t n = std::size_t{c} + 1;
            if (size - at < n) throw std::runtime_error("bsnes slot: literals cut short");
            out.insert(out.end(), in + at, in + at + n);
            at += n;
        } else {
            if (at >= size) throw std::runtime_error("bsnes slot: repeat cut short");
            out.insert(out.end(), (c & 0x7Fu) + 4, in[at++]);
        }
    }
    // A last repeat can overshoot the stated length, and input can be left over once it is
    // reached; both are refused here.
    if (out.size() != length || at != size) throw std::runtime_error("bsnes slot: encoded state of another length");
    return out;
}

Bytes InsideSlot(const Bytes& file) {
    if (file.size() < kSlotHeader) throw std::runtime_error("bsnes slot: header cut short");
    const std::uint64_t state = Le(&file[4], 4), preview = Le(&file[8], 4);
    // The sum is made in 64 bits, so two sizes near 4 GiB cannot wrap. The preview counts towards
    // the size but is not returned.
    if (kSlotHeader + state + preview != file.size()) throw std::runtime_error("bsnes slot: sizes are not the file's");
    return RunLengthDecoded(&file[kSlotHeader], static_cast<std::size_t>(state));
}

// ---- ZIP through libzip -------------------------------------------------------

struct Discard {
    // Drops the archive without writing its changes, which is what an exception halfway through
    // should leave behind.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct Free {
    // Gives up one reference; libzip frees the source when the last is gone.
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

[[noreturn]] void ZipFailed(const char* what, zip_error_t* error) {
    // The text belongs to `error`, so it is copied before zip_error_fini releases it.
    const std::string message = std::string(what) + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

// What a source holds now.
Bytes Contents(zip_source_t* source) {
    if (zip_source_open(source) != 0) throw std::runtime_error("zip: the written archive cannot be opened");
    Bytes out;
    // Seeking to the end gives the size. A failed seek or a short read yields an empty result;
    // only a failed open throws.
    if (zip_source_seek(source, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(source);
        if (size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
            out.resize(static_cast<std::size_t>(size));
            if (zip_source_read(source, out.data(), out.size()) != size) out.clear();
        }
    }
    zip_source_close(source);
    return out;
}

// This is the signature of a first entry, so an archive with no entries, which begins with its end
// record, does not match.
bool IsArchive(const Bytes& file) { return Starts(file, "PK\x03\x04", 4); }

// ---- Mesen2 ---------------------------------------------------------------------
// "MSS", the emulator's version (2.0 on), the format's (4; 3 has a 40-byte
// hash after it), the console, a screenshot (five u32, the last the size
// of its data, and the data), the ROM's name (u32 length); then the body:
// a byte 1, the u32 sizes inflated and deflated, and a zlib stream.

struct Mesen2Parts {
    std::size_t body;    // where the body's flag byte lies
    std::size_t stream;  // where its zlib stream starts
    std::size_t streamSize;
    std::uint64_t inflatedSize;
};

// The size test must come before Le, which reads bytes 3 to 6.
bool IsMesen2(const Bytes& file) { return Starts(file, "MSS", 3) && file.size() >= 7 && Le(&file[3], 4) >= 0x20000; }

// Walks the variable-length header field by field. The file must hold at least the 7 bytes of
// magic and version, which are skipped unread; IsMesen2 checks for them.
Mesen2Parts PartsOf(const Bytes& file) {
    std::size_t at = 7;
    // Returns where the field starts and steps past it, throwing before it moves if fewer than `n`
    // bytes are left. The first take(4) returns 7 and leaves `at` at 11.
    const auto take = [&](std::size_t n) -> std::size_t {
        if (file.size() - at < n) throw std::runtime_error("Mesen2: header cut short");
        at += n;
        return at - n;
    };
    const std::uint64_t format = Le(&file[take(4)], 4);
    if (format == 3) take(40);
    take(4);  // console
    // Four of the screenshot's five numbers; the fifth is the length read on the next line, where
    // the inner take reads a size and the outer one skips that many bytes.
    take(16);
    take(static_cast<std::size_t>(Le(&file[take(4)], 4)));  // screenshot
    take(static_cast<std::size_t>(Le(&file[take(4)], 4)));  // ROM name
    Mesen2Parts parts{};
    // One flag byte and two u32 sizes, so the stream starts at body + 9.
    parts.body = take(9);
    if (file[parts.body] != 1) throw std::runtime_error("Mesen2: body not deflated");
    parts.inflatedSize = Le(&file[parts.body + 1], 4);
    parts.streamSize = static_cast<std::size_t>(Le(&file[parts.body + 5], 4));
    parts.stream = take(parts.streamSize);
    return parts;
}

Bytes InsideMesen2(const Bytes& file) {
    const Mesen2Parts parts = PartsOf(file);
    std::size_t used = 0;
    Bytes body = Inflated(&file[parts.stream], parts.streamSize, 15, &used);
    // `used` catches a stream that ends before its stated size, which Inflated alone would accept.
    if (used != parts.streamSize || body.size() != parts.inflatedSize)
        throw std::runtime_error("Mesen2: body sizes are not the stream's");
    return body;
}

}  // namespace

Bytes Gzip(const Bytes& data) {
    // zlib's gzip header: time 0, no flags, system 3 (Unix), as gzopen writes it.
    return Deflated(data.data(), data.size(), 31);
}

Bytes GzipNamed(const Bytes& data, const std::string& name) {
    // As the gzip program writes it: a time, the file's name (FNAME), and
    // here a header CRC (FHCRC) too.
    Bytes out{0x1F, 0x8B, 8, 0x08 | 0x02, 0x78, 0x56, 0x34, 0x12, 0, 3};
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    // The header CRC is the low 16 bits of the CRC-32 over everything before it, so it has to
    // follow the name and its closing zero.
    PutLe(out, crc32(0, out.data(), static_cast<uInt>(out.size())) & 0xFFFF, 2);
    // Negative window bits give a bare deflate stream, because the header above and the CRC and
    // size below are written by hand.
    const Bytes raw = Deflated(data.data(), data.size(), -15);
    out.insert(out.end(), raw.begin(), raw.end());
    PutLe(out, crc32(0, data.data(), static_cast<uInt>(data.size())), 4);
    PutLe(out, data.size() & 0xFFFFFFFF, 4);
    return out;
}

// `chunkSize` must not be 0, since the loop advances by it. 100000 bytes in chunks of 65536 make
// one of 65536 and one of 34464; empty data gives the 20-byte header alone.
Bytes Rzip(const Bytes& data, std::uint32_t chunkSize) {
    Bytes out{'#', 'R', 'Z', 'I', 'P', 'v', 1, '#'};
    PutLe(out, chunkSize, 4);
    PutLe(out, data.size(), 8);
    for (std::size_t at = 0; at < data.size(); at += chunkSize) {
        const Bytes chunk = Deflated(data.data() + at, std::min<std::size_t>(chunkSize, data.size() - at), 15);
        PutLe(out, chunk.size(), 4);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

Bytes RetroArchState(const Bytes& core) {
    Bytes out{'R', 'A', 'S', 'T', 'A', 'T', 'E', 1, 'M', 'E', 'M', ' '};
    PutLe(out, core.size(), 4);
    out.insert(out.end(), core.begin(), core.end());
    // Pads to a multiple of 8 while the size field keeps the true length: 5 core bytes end at 21,
    // and (21 + 7) & ~7 = 24 adds three zeros.
    out.resize((out.size() + 7) & ~std::size_t{7}, 0);
    const Bytes end{'E', 'N', 'D', ' ', 0, 0, 0, 0};
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Bytes BsnesSlot(const Bytes& state, const Bytes& preview) {
    const Bytes encoded = RunLengthEncoded(state);
    // Copied by length, as the magic begins with zero bytes and would read as an empty C string.
    Bytes out(kSlotMagic, kSlotMagic + 4);
    PutLe(out, encoded.size(), 4);
    PutLe(out, preview.size(), 4);
    out.insert(out.end(), encoded.begin(), encoded.end());
    out.insert(out.end(), preview.begin(), preview.end());
    return out;
}

Bytes Zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, Free> source(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!source) ZipFailed("zip: no buffer", &error);
    zip_source_keep(source.get());  // ours still once the archive is closed
    std::unique_ptr<zip_t, Discard> archive(zip_open_from_source(source.get(), ZIP_TRUNCATE, &error));
    if (!archive) ZipFailed("zip: cannot make an archive", &error);
    zip_error_fini(&error);
    for (const ZipEntry& entry : entries) {
        // The last 0 leaves the bytes with the caller: libzip neither copies nor frees them, and
        // reads them only in zip_close, so `entries` must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = data ? zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns `data` only once the entry is added; until then it has to be freed
            // here.
            zip_source_free(data);
            throw std::runtime_error("zip: cannot add " + entry.name);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // A fixed time, so the same entries make the same archive.
        if (zip_set_file_compression(archive.get(), at, entry.method, 0) != 0 ||
            zip_file_set_mtime(archive.get(), at, 1700000000, 0) != 0)
            throw std::runtime_error("zip: cannot set up " + entry.name);
    }
    // Compression and writing happen here. On success zip_close frees the archive, so the pointer
    // must let go of it or Discard would free it again; on failure the archive is still ours and
    // Discard clears it up.
    if (zip_close(archive.get()) != 0) throw std::runtime_error(std::string("zip: ") + zip_strerror(archive.get()));
    (void)archive.release();
    return Contents(source.get());
}

std::vector<ZipEntry> ZipEntries(const Bytes& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, Free> source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) ZipFailed("zip: no buffer", &error);
    // Opening hands one reference to the archive, and this one stays with `source`, so each owner
    // can release its own.
    zip_source_keep(source.get());
    std::unique_ptr<zip_t, Discard> archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) ZipFailed("zip: not a whole archive", &error);
    zip_error_fini(&error);
    std::vector<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t k = 0; k < count; ++k) {
        const auto index = static_cast<zip_uint64_t>(k);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0) throw std::runtime_error("zip: an entry without its facts");
        ZipEntry entry{stat.name, Bytes(static_cast<std::size_t>(stat.size)), stat.comp_method};
        zip_file_t* file = zip_fopen_index(archive.get(), index, 0);
        if (!file) throw std::runtime_error("zip: cannot open " + entry.name);
        const zip_int64_t got = zip_fread(file, entry.bytes.data(), entry.bytes.size());
        // One byte more is asked for: an entry longer than stated would deliver it, while a proper
        // one returns 0.
        std::uint8_t more = 0;
        const zip_int64_t past = zip_fread(file, &more, 1);
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(entry.bytes.size()) || past != 0)
            throw std::runtime_error("zip: " + entry.name + " is not of its stated size");
        const auto crc = crc32(0, entry.bytes.data(), static_cast<uInt>(entry.bytes.size()));
        if (crc != stat.crc) throw std::runtime_error("zip: the CRC-32 of " + entry.name + " does not match");
        entries.push_back(std::move(entry));
    }
    return entries;
}

Bytes Mesen2Header(const Bytes& file) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(PartsOf(file).body));
}

// Only the flag, the sizes and the stream are replaced; the header and whatever follows the old
// stream are copied. The new body may have another length, as both sizes are written afresh.
Bytes WithMesen2Body(const Bytes& file, const Bytes& body) {
    const Mesen2Parts parts = PartsOf(file);
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(parts.body));
    const Bytes stream = Deflated(body.data(), body.size(), 15);
    out.push_back(1);
    PutLe(out, body.size(), 4);
    PutLe(out, stream.size(), 4);
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(parts.stream + parts.streamSize), file.end());
    return out;
}

// Opens one container and does not look for another in the result, except for the slot inside a
// ZIP archive. `slot` matters only for archives, where an empty one accepts a sole .bst entry of
// any name.
Bytes Inside(const Bytes& file, const std::string& slot) {
    if (Starts(file, "\x1F\x8B\x08", 3)) return Inflated(file.data(), file.size(), 31);
    if (Starts(file, "#RZIPv\x01#", 8)) return InsideRzip(file);
    if (IsMesen2(file)) return InsideMesen2(file);
    if (IsSlot(file)) return InsideSlot(file);
    if (!IsArchive(file)) return file;
    const std::vector<ZipEntry> entries = ZipEntries(file);
    const ZipEntry* chosen = nullptr;
    for (const ZipEntry& entry : entries) {
        const bool isSlot = entry.name.size() > 4 && entry.name.ends_with(".bst");
        if (!isSlot || (!slot.empty() && entry.name != slot)) continue;
        // A second match is an error rather than a silent choice of the first, even when both
        // entries bear the requested name.
        if (chosen) throw std::runtime_error("bsnes archive: more than one slot, and none named");
        chosen = &entry;
    }
    if (!chosen || !IsSlot(chosen->bytes)) throw std::runtime_error("bsnes archive: no such slot");
    return InsideSlot(chosen->bytes);
}

}  // namespace vantrel::testing
