// The command line: which command, its files, and for set the values and
// options it names. Anything malformed is a usage error, reported before
// any file is touched.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "EditorFields.h"
#include "FieldNames.h"

namespace vantrel::cli {

enum class Command { Show, Diff, Set, Formats, Backups, Restore };

// NAME=VALUE of set, with the name as typed for messages.
struct Assignment {
    FieldRef field;
    std::string name;
    std::string value;
};

// The check-box options of set; each one given writes its own bytes only.
struct SetOptions {
    bool haveAllItems = false;
    bool maxMoney = false;
    std::array<bool, kWeapons> weapons{};
    std::array<bool, kManaPowers> mana{};
    std::array<bool, kMagicUsers> magic{};  // 0 Girl, 1 Sprite

    bool Any() const;
};

struct Invocation {
    Command command = Command::Show;
    std::vector<std::string> files;  // show, set, backups, restore: one; diff: two; formats: none
    bool json = false;
    std::vector<Assignment> assignments;
    SetOptions options;
    bool dryRun = false;  // set: check and show, write nothing
    // --slot: the slot of an archive of slots. show and set take one; diff
    // one for both files, or two, A's and then B's.
    std::vector<std::string> slots;
    // restore: the copy to put back, as backups numbers them (1 the newest).
    std::size_t copy = 1;
};

// --help (of the program when `command` is none) or --version.
struct HelpRequest {
    std::optional<Command> command;
};
struct VersionRequest {};

struct UsageError {
    std::string message;
    std::optional<Command> command;  // whose usage line to show
};

using Parsed = std::variant<Invocation, HelpRequest, VersionRequest, UsageError>;

// `args` are the arguments after the program's name.
Parsed ParseArguments(std::span<const std::string> args);

// The options as a command line gives them, one per item: "--max-money",
// "--weapon Sword", "--all-mana", "--all-magic girl".
std::vector<std::string> OptionWords(const SetOptions& options);

// The full help of the program, or of one command.
std::string HelpText(std::optional<Command> command);
// "show", "diff", "set", "formats", "backups" or "restore".
std::string_view CommandWord(Command command);
// One line per form: "Usage: vantrel-cli show FILE [--json]".
std::string UsageLine(std::optional<Command> command);

inline constexpr std::string_view kProgram = "vantrel-cli";

}  // namespace vantrel::cli
