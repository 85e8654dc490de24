/*
 * Builds the errors and results the format parsers return, and bounds their reads to an extent.
 * Bad fills in the common fields, and BadNumber and BadAt add one detail to it. Offsets given to
 * ReadExactly count from the extent's start, whereas InPlace stores its offset unchanged, so
 * callers add the start first.
 */
#include "Parts.h"

#include <algorithm>

namespace vantrel::container::parts {

Error Bad(ContainerId id, FormatProblem problem, std::string block, std::uint64_t actual, std::uint64_t required) {
    Error error(ErrorKind::BadFormat);
    error.format = id;
    error.problem = problem;
    error.block = std::move(block);
    error.actualSize = actual;
    error.requiredSize = required;
    return error;
}

Error BadNumber(ContainerId id, FormatProblem problem, std::uint64_t number) {
    Error error = Bad(id, problem);
    error.number = number;
    return error;
}

Error BadAt(ContainerId id, std::uint64_t offset) {
    Error error = Bad(id, FormatProblem::DamagedBlock);
    error.offset = offset;
    return error;
}

Error NotAState(Foreign kind) {
    Error error(ErrorKind::NotAState);
    error.looksLike = kind;
    return error;
}

std::optional<Error> ReadExactly(const Extent& e, std::uint64_t at, std::span<std::uint8_t> out, ContainerId id,
                                 FormatProblem shortProblem, const std::string& block) {
    // Testing `at` first keeps the subtraction from wrapping. With size 10, at 8 and 4 bytes
    // wanted, 2 are left and the read is refused before the source is touched.
    if (at > e.size || e.size - at < out.size()) return Bad(id, shortProblem, block);
    std::size_t done = 0;
    if (auto ec = e.data.Read(e.start + at, out, done)) return Error(ErrorKind::ReadFailed, {}, ec);
    // The source can end before the extent claims to, without an error code.
    if (done < out.size()) return Bad(id, shortProblem, block);
    return std::nullopt;
}

bool SeenBlocks::Add(const std::string& name) {
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
    names_.push_back(name);
    return true;
}

Found InPlace(ContainerId id, std::uint64_t workRam) {
    Found found;
    found.format.layers = {id};
    found.format.workRam = workRam;
    return found;
}

Result<std::vector<std::uint8_t>> ReadWhole(const Extent& e, ContainerId id) {
    // Checked before the allocation, since the size comes from the input.
    if (e.size > kLargestInside) return Bad(id, FormatProblem::TooLarge, {}, e.size, kLargestInside);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(e.size));
    if (auto error = ReadExactly(e, 0, bytes, id, FormatProblem::TruncatedStream)) return *error;
    return bytes;
}

std::optional<Error> InflateProblem(ContainerId id, compression::Inflated result) {
    switch (result) {
        case compression::Inflated::Done: return std::nullopt;
        case compression::Inflated::Truncated: return Bad(id, FormatProblem::TruncatedStream);
        case compression::Inflated::Damaged: return Bad(id, FormatProblem::DamagedStream);
        // The result carries no size, so the actual size stays 0.
        case compression::Inflated::TooLarge: return Bad(id, FormatProblem::TooLarge, {}, 0, kLargestInside);
        case compression::Inflated::NoMemory: break;
    }
    return NoMemory(ErrorKind::ReadFailed);
}

Result<Found> LocateInside(ContainerId id, std::vector<std::uint8_t> inside, Frame frame, Allowed allowed) {
    const MemorySource source(inside);
    // The extent starts at 0, so offsets found here count within `inside`. The search must finish
    // before the move below empties that vector.
    auto found = LocateFirst(Extent{source, 0, inside.size()}, false, allowed, id, {});
    if (!found.ok()) return found;
    Found& f = found.value();
    // Layers run from outermost to innermost.
    f.format.layers.insert(f.format.layers.begin(), id);
    // This and the next assignment replace whatever the inner result held, so only one decoded
    // layer's bytes and frame survive.
    f.inside = std::move(inside);
    f.frame = std::move(frame);
    return found;
}

}  // namespace vantrel::container::parts
