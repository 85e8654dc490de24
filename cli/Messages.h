// Every sentence the command line prints on standard error: refused
// values, file problems and usage errors, worded from the codec's facts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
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

// Standard output could not take what the command printed; `cause` is
// the system's error, where there was one.
std::string OutputLost(const std::error_code& cause);

}  // namespace vantrel::cli
