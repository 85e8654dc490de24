// Every sentence the command line prints on standard error: refused
// values, file problems and usage errors, worded from the codec's facts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Arguments.h"
#include "Result.h"

namespace vantrel::cli {

// What the command was doing with the file when it failed.
enum class Action { Reading, Writing };

// One line per problem, ending in what the user can do.
std::string FileProblem(const Error& error, Action action);

// A value of set that cannot be written: its name as typed, its text and
// what it takes.
struct RefusedValue {
    std::string name;
    std::string text;
    std::string takes;  // "a whole number from 0 to 255"
};
std::string RefusedValues(const std::string& file, const std::vector<RefusedValue>& refused);

// What a codec problem's field takes, in words.
std::string Takes(const Accepted& accepted);

std::string UsageProblem(const UsageError& error);

// Text the user typed, as a message repeats it: between `quote`s, or, when
// it is longer than kLongText characters, its start between double quotes
// and its length: "aaaa…" (300 characters).
inline constexpr std::size_t kLongText = 60;
std::string Repeated(std::string_view text, std::string_view quote = "");

// A path as the messages show it: its bytes, which are UTF-8 where the
// system's names are.
std::string PathText(const std::filesystem::path& path);

// A size as a person reads it: "100 bytes", "47 KB", "1.2 MB" (1 KB is
// 1000 bytes), rounded down.
std::string SizeInWords(std::uint64_t bytes);
// Two sizes to compare, in bytes where the words would show two different
// sizes alike.
std::pair<std::string, std::string> SizesInWords(std::uint64_t a, std::uint64_t b);

// restore was asked for copy `asked` of a file with `copies` copies.
std::string NoSuchCopy(const std::filesystem::path& file, std::size_t copies, std::size_t asked);
// What restore did, the copy named by the time it was taken.
std::string Restored(const std::filesystem::path& file, const std::string& taken);

// Standard output could not take what the command printed; `cause` is
// the system's error, where there was one.
std::string OutputLost(const std::error_code& cause);

}  // namespace vantrel::cli
