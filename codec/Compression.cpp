#include "Compression.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vantrel::compression {
namespace {

constexpr int kMemLevel = 8;   // zlib's default
constexpr std::size_t kFirstGrowth = 64 * 1024;

// Makes room past `have` for more output, up to `limit`; false when the
// limit is reached.
bool Grow(std::vector<std::uint8_t>& out, std::size_t have, std::size_t limit) {
    if (have < out.size()) return true;
    if (have >= limit) return false;
    out.resize(std::min(limit, std::max(have * 2, have + kFirstGrowth)));
    return true;
}

uInt Clamp(std::size_t n) { return static_cast<uInt>(std::min<std::size_t>(n, UINT_MAX)); }

class Inflater {
public:
    Inflater() : ok_(inflateInit2(&stream, -MAX_WBITS) == Z_OK) {}
    ~Inflater() {
        if (ok_) inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return ok_; }
    z_stream stream{};

private:
    bool ok_;
};

class Deflater {
public:
    Deflater(Wrapper wrapper, int level)
        : ok_(deflateInit2(&stream, level, Z_DEFLATED, wrapper == Wrapper::Raw ? -MAX_WBITS : MAX_WBITS, kMemLevel,
                           Z_DEFAULT_STRATEGY) == Z_OK) {}
    ~Deflater() {
        if (ok_) deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ok() const { return ok_; }
    z_stream stream{};

private:
    bool ok_;
};

}  // namespace

Inflated InflateRaw(std::span<const std::uint8_t> in, std::size_t limit, std::vector<std::uint8_t>& out,
                    std::size_t& used, std::size_t expected) {
    used = 0;
    Inflater inflater;
    if (!inflater.ok()) return Inflated::NoMemory;
    z_stream& s = inflater.stream;
    s.next_in = in.data();
    s.avail_in = Clamp(in.size());  // the containers' inputs are far smaller
    std::size_t have = out.size();
    if (expected > have && expected <= limit) out.resize(expected);

    Inflated result = Inflated::Truncated;
    for (;;) {
        // With the output full, one spare byte tells a stream that ends
        // there from one that holds more.
        std::uint8_t spare = 0;
        const bool full = !Grow(out, have, limit);
        s.next_out = full ? &spare : out.data() + have;
        s.avail_out = full ? 1 : Clamp(out.size() - have);
        const uInt room = s.avail_out;
        const int r = inflate(&s, Z_NO_FLUSH);
        const std::size_t made = room - s.avail_out;
        if (full && made > 0) {
            result = Inflated::TooLarge;
            break;
        }
        if (!full) have += made;
        if (r == Z_STREAM_END) {
            result = Inflated::Done;
            break;
        }
        if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR) {
            result = Inflated::Damaged;
            break;
        }
        if (r == Z_MEM_ERROR) {
            result = Inflated::NoMemory;
            break;
        }
        // Inflate stops short of the end with room left only when the
        // input has run out.
        if (s.avail_out > 0) break;
    }
    out.resize(have);
    used = in.size() - s.avail_in;
    return result;
}

bool Deflate(std::span<const std::uint8_t> data, Wrapper wrapper, std::vector<std::uint8_t>& out, int level) {
    Deflater deflater(wrapper, level);
    if (!deflater.ok()) return false;
    z_stream& s = deflater.stream;
    s.next_in = data.data();
    s.avail_in = Clamp(data.size());
    // States compress to a small part of their size: the output grows as
    // it needs, rather than taking the bound (about the input's size) at
    // once. How the output is handed out does not change the stream.
    const std::size_t start = out.size();
    const std::size_t bound = deflateBound(&s, static_cast<uLong>(data.size()));
    out.resize(start + std::min(bound, std::max(kFirstGrowth, data.size() / 16)));
    for (;;) {
        const std::size_t have = start + s.total_out;
        s.next_out = out.data() + have;
        s.avail_out = Clamp(out.size() - have);
        const int r = deflate(&s, Z_FINISH);
        if (r == Z_STREAM_END) break;
        if ((r != Z_OK && r != Z_BUF_ERROR) || s.avail_out != 0) return false;  // it stops only when full
        out.resize(start + 2 * (out.size() - start));
    }
    out.resize(start + s.total_out);
    return true;
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    return static_cast<std::uint32_t>(crc32_z(0, data.data(), data.size()));
}

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
    return static_cast<std::uint32_t>(adler32_z(1, data.data(), data.size()));
}

}  // namespace vantrel::compression
