/*
 * Packs bytes in memory as gzip or rzip, wraps them as a RASTATE file, and unpacks the two
 * compressed forms again. Gzip is a single deflate stream, while rzip is a 20-byte header followed
 * by zlib streams, each behind its own 4-byte length. Inside chooses the reader by the first bytes
 * and checks each rzip length against the bytes left before zlib sees the chunk. Errors from zlib
 * or from a broken frame are thrown as std::runtime_error.
 */
#include "Compressed.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vantrel::testing {
namespace {

// Low byte first: 131072 in 4 bytes becomes 00 00 02 00. `bytes` is at most 8, the width of the
// value.
void PutLe(Bytes& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// Starts at the highest byte, so 00 00 02 00 gives 0x20000. The caller makes sure that `bytes`
// bytes are there.
std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) value = value << 8 | p[k];
    return value;
}

// `data` deflated at level 6 with zlib's own framing: 31 for gzip, 15 for zlib.
Bytes Deflated(const std::uint8_t* data, std::size_t size, int windowBits) {
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // The output must hold the whole stream, because deflate is called just once and anything but
    // Z_STREAM_END counts as a failure.
    Bytes out(deflateBound(&s, size) + 32);
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    // Freed before the result is checked, so that the throw does not leak zlib's state.
    deflateEnd(&s);
    if (r != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

Bytes Inflated(const std::uint8_t* data, std::size_t size, int windowBits, std::size_t* used = nullptr) {
    z_stream s{};
    if (inflateInit2(&s, windowBits) != Z_OK) throw std::runtime_error("inflateInit2");
    Bytes out;
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    int r = Z_OK;
    // Z_OK means more may follow. Input that is cut short ends the loop with an error code once
    // zlib can make no progress, and then throws below.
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

}  // namespace

Bytes Gzip(const Bytes& data) {
    // zlib's gzip header: time 0, no flags, system 3 (Unix), as gzopen writes it.
    return Deflated(data.data(), data.size(), 31);
}

Bytes Rzip(const Bytes& data, std::uint32_t chunkSize) {
    Bytes out{'#', 'R', 'Z', 'I', 'P', 'v', 1, '#'};
    PutLe(out, chunkSize, 4);
    PutLe(out, data.size(), 8);
    // 300000 bytes at the default chunk size give chunks of 131072, 131072 and 37856 bytes. Empty
    // data gives the header alone. `chunkSize` must be above 0, or `at` never moves.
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
    // Pads to a multiple of 8 with zeros: a core of 5 bytes ends at 21 and is filled up to 24. The
    // length written above stays 5.
    out.resize((out.size() + 7) & ~std::size_t{7}, 0);
    const Bytes end{'E', 'N', 'D', ' ', 0, 0, 0, 0};
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Bytes Inside(const Bytes& file) {
    if (Starts(file, "\x1F\x8B\x08", 3)) return Inflated(file.data(), file.size(), 31);
    if (!Starts(file, "#RZIPv\x01#", 8)) return file;
    if (file.size() < 20) throw std::runtime_error("rzip header cut short");
    Bytes out;
    for (std::size_t at = 20; at < file.size();) {
        if (file.size() - at < 4) throw std::runtime_error("rzip chunk length cut short");
        const auto length = static_cast<std::size_t>(Le(&file[at], 4));
        at += 4;
        // Compared with the bytes left, not as a sum with `at`, so a huge length cannot wrap
        // round.
        if (length > file.size() - at) throw std::runtime_error("rzip chunk past the end");
        const Bytes chunk = Inflated(&file[at], length, 15);
        out.insert(out.end(), chunk.begin(), chunk.end());
        at += length;
    }
    if (out.size() != Le(&file[12], 8)) throw std::runtime_error("rzip total size wrong");
    return out;
}

}  // namespace vantrel::testing
