/*
 * Turns the words of a command line into one result: an invocation to carry out, a request for
 * help or the version, or a usage error with its message. Tables of commands and options drive
 * both the parsing and the help texts, so a name is spelled once for both. The parser first
 * settles the requests that override the rest of the line, then reads the words left to right into
 * a single invocation, and last checks that invocation as a whole against the rules of its
 * command. The same option tables also work backwards, turning a set of chosen options into the
 * words that would ask for them.
 */
#include "Arguments.h"

#include <algorithm>
#include <charconv>

#include "Messages.h"
#include "NumberRanges.h"
#include "TypedNames.h"

namespace vantrel::cli {
namespace fm = fieldmap;
namespace {

// One row per command, read by the parser to recognise the first word and by the help texts for
// their usage and summary lines.
struct CommandName {
    std::string_view name;
    Command command;
    std::string_view usage;    // after "vantrel-cli "
    std::string_view summary;  // one line for the program's help
};
// The order of the rows is the order in which help and messages name the commands. A new command
// needs a row here, with the array size raised, and a case in HelpText.
constexpr std::array<CommandName, 6> kCommands{{
    {"show", Command::Show, "show FILE [--slot NAME] [--json]", "print every value of FILE"},
    {"diff", Command::Diff, "diff A B [--slot NAME [--slot NAME]] [--json]", "the values that differ between A and B"},
    {"set", Command::Set, "set FILE NAME=VALUE... [OPTIONS]", "write the named values into FILE"},
    {"formats", Command::Formats, "formats", "list the kinds of state file this program reads"},
    {"backups", Command::Backups, "backups FILE", "list the copies kept of FILE, the newest first"},
    {"restore", Command::Restore, "restore FILE [N]", "put copy N of backups (the newest) back into FILE"},
}};

// Every command's name, for messages: "show, diff, set, formats, backups or restore".
std::string CommandWords() {
    std::string words;
    // The test for k == 0 comes first, so nothing is put before the first name. With six commands,
    // k = 1 to 4 get a comma and k = 5 gets " or ".
    for (std::size_t k = 0; k < kCommands.size(); ++k)
        words += std::string(k == 0 ? "" : k + 1 == kCommands.size() ? " or " : ", ") + std::string(kCommands[k].name);
    return words;
}

// The result of the search is dereferenced unchecked, so each value of Command must have its row
// in kCommands.
const CommandName& Entry(Command command) {
    return *std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandName& c) { return c.command == command; });
}

// FindWeapon returns a position in these captions, which is then used as an index into
// SetOptions::weapons, and OptionWords goes the other way. The assertion below keeps the two the
// same length, so neither index can run past its array.
constexpr const fm::BoxRun& kWeaponRun = fm::kBoxRuns[kWeaponRow];
static_assert(kWeaponRun.captions.size() == kWeapons);

// A weapon by its caption, in any letter case.
std::optional<std::size_t> FindWeapon(std::string_view name) {
    for (std::size_t k = 0; k < kWeaponRun.captions.size(); ++k)
        if (SameName(name, kWeaponRun.captions[k])) return k;
    return std::nullopt;
}

// "girl" or "sprite", in any letter case, as weapons are: the index of chkMagic.
std::optional<std::size_t> FindMagicUser(std::string_view name) {
    for (std::size_t c = 0; c < kCharacterNames.size(); ++c)
        if (SameName(name, kCharacterNames[c]))
            if (const auto index = fm::kCharacterRecords[c].mpIndex) return static_cast<std::size_t>(*index);
    return std::nullopt;
}

// Takes the number as the user counts, from 1, and returns the index from 0: "1" gives 0, and the
// text of kManaPowers itself gives the last index. Comparing end with the end of the text refuses
// trailing characters such as "3x". An empty text, a sign or a number too large for the type fails
// in from_chars.
std::optional<std::size_t> FindManaPower(std::string_view text) {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc{} || end != text.data() + text.size() || n < 1 || n > kManaPowers) return std::nullopt;
    return n - 1;
}

// Puts the separator between items, not after the last: "girl" and "sprite" with " or " give "girl
// or sprite". Whether one is due is judged by the text so far being non-empty, so the items should
// not start with an empty one.
std::string Join(auto&& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

std::vector<std::string> WeaponCaptions() { return {kWeaponRun.captions.begin(), kWeaponRun.captions.end()}; }

// The names that FindMagicUser accepts, chosen by the same test on mpIndex, so that messages and
// help offer just what the option takes.
std::vector<std::string> MagicUserNames() {
    std::vector<std::string> names;
    for (std::size_t c = 0; c < kCharacterNames.size(); ++c)
        if (fm::kCharacterRecords[c].mpIndex) names.emplace_back(kCharacterNames[c]);
    return names;
}

// Options of set without a value, and whether a SetOptions has each.
struct Flag {
    // apply is used while parsing and given by OptionWords, so the two must agree: after apply has
    // run, given must be true.
    std::string_view name;
    void (*apply)(SetOptions&);
    bool (*given)(const SetOptions&);
};
// True when no box is false, so it does not matter how the boxes came to be set: naming each
// weapon in turn satisfies --all-weapons as well. An empty array counts as all.
constexpr bool All(const auto& boxes) { return std::find(boxes.begin(), boxes.end(), false) == boxes.end(); }
constexpr Flag kFlags[] = {
    {"--have-all-items", [](SetOptions& s) { s.haveAllItems = true; }, [](const SetOptions& s) { return s.haveAllItems; }},
    {"--max-money", [](SetOptions& s) { s.maxMoney = true; }, [](const SetOptions& s) { return s.maxMoney; }},
    {"--all-weapons", [](SetOptions& s) { s.weapons.fill(true); }, [](const SetOptions& s) { return All(s.weapons); }},
    {"--all-mana", [](SetOptions& s) { s.mana.fill(true); }, [](const SetOptions& s) { return All(s.mana); }},
};

// Kept out of kFlags because it sets a member of the invocation, not of SetOptions. OptionWords
// therefore leaves it out, and on its own it does not count as something to set.
constexpr std::string_view kDryRun = "--dry-run";
// Of show, diff and set: a slot of an archive of slots.
constexpr std::string_view kSlot = "--slot";

// Options of set that take a value.
enum class ValueOption { Weapon, Mana, Magic };
struct OptionName {
    std::string_view name;
    ValueOption option;
};
// Searched by name when parsing and by option in OptionWords, which dereferences what it finds, so
// each ValueOption needs a row.
constexpr std::array<OptionName, 3> kValueOptions{{
    {"--weapon", ValueOption::Weapon}, {"--mana", ValueOption::Mana}, {"--all-magic", ValueOption::Magic}}};

// Good for one Run: the methods add to invocation_ as they go and do not reset it. The words are
// borrowed through a span, so the strings must outlive the parser.
class Parser {
public:
    explicit Parser(std::span<const std::string> args) : args_(args) {}

    Parsed Run() {
        // --version answers whatever else is on the line; --help, whatever
        // follows the command it is for.
        for (const std::string& arg : args_) {
            // Words after "--" are file names or assignments, so a file called --version can still
            // be named there.
            if (arg == "--") break;
            if (arg == "--version") return VersionRequest{};
        }
        // Must come before args_[0] is read. The errors from here until the command is known carry
        // no command.
        if (args_.empty()) return UsageError{"no command given", std::nullopt};
        const std::string& first = args_[0];
        if (first == "--help" || first == "-h") return HelpRequest{};
        if (first == "help") return Help();
        const auto found = std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandName& c) { return c.name == first; });
        if (found == kCommands.end()) {
            // A first word with a dash can only be a mistaken option at this point, since options
            // come after the command, so the message says option instead of command.
            if (first.starts_with("-")) return UsageError{"unknown option " + Repeated(first, "'"), std::nullopt};
            return UsageError{"unknown command " + Repeated(first, "'"), std::nullopt};
        }
        // Has to be set before Words runs: Option and Words choose by it what a word means, and
        // Fail puts it into each error.
        invocation_.command = found->command;
        // Looks ahead over the whole line before any word is judged, so "set --nonsense --help"
        // answers with the help for set and not with an error about --nonsense.
        for (std::size_t i = 1; i < args_.size(); ++i) {
            if (args_[i] == "--") break;
            if (args_[i] == "--help" || args_[i] == "-h") return HelpRequest{found->command};
        }
        if (auto error = Words(); error) return *error;
        return Check();
    }

private:
    Parsed Help() {
        if (args_.size() == 1) return HelpRequest{};
        // The size is tested together with the name, so a further word after a valid command name
        // falls through to the usage error.
        for (const CommandName& c : kCommands)
            if (c.name == args_[1] && args_.size() == 2) return HelpRequest{c.command};
        return UsageError{"help takes one command name: " + CommandWords(), std::nullopt};
    }

    // Always holds an error. It returns an optional so that the methods reading words can return
    // it as it is, an empty optional meaning success; the checks, which return a Parsed,
    // dereference it without a test.
    std::optional<UsageError> Fail(std::string message) const { return UsageError{std::move(message), invocation_.command}; }

    std::optional<UsageError> Words() {
        bool optionsEnded = false;
        // Starts at 1, past the command. The index is handed on by reference, because an option
        // whose value is the next word moves it forward; otherwise that value would be read again
        // as a file or an option.
        for (std::size_t i = 1; i < args_.size(); ++i) {
            const std::string& arg = args_[i];
            // Only the first "--" ends the options; a second one is taken as an ordinary word.
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && arg.starts_with("-") && arg != "-") {
                // A lone "-" does not get here and counts as a file name.
                if (auto error = Option(arg, i)) return error;
            } else if (invocation_.command == Command::Set && !invocation_.files.empty()) {
                // For set, the first plain word is the file, even if it contains "=", and each
                // later one must be an assignment. Options may stand before, between or after
                // them.
                if (auto error = Assign(arg)) return error;
            } else {
                // Takes any number of words here, the copy number of restore included; Check and
                // CheckCopies judge the count once the whole line is read.
                invocation_.files.push_back(arg);
            }
        }
        return std::nullopt;
    }

    // NAME of --slot NAME or --slot=NAME.
    std::optional<UsageError> Slot(const std::string& arg, std::size_t& i) {
        std::string name;
        // The caller passes either --slot alone or a word beginning with "--slot=", so a longer
        // word must have the equals sign. "--slot=" has seven characters, and substr(7) then gives
        // an empty name, which is refused below.
        if (arg.size() > kSlot.size()) {
            name = arg.substr(kSlot.size() + 1);
        } else if (i + 1 < args_.size()) {
            // The next word is taken whatever it looks like, so a slot name may begin with a dash.
            name = args_[++i];
        } else {
            return Fail(std::string(kSlot) + " needs the name of a slot");
        }
        if (name.empty()) return Fail("the name after " + std::string(kSlot) + " is empty");
        // Kept in the order given, since diff takes the first for A and the second for B.
        invocation_.slots.push_back(std::move(name));
        return std::nullopt;
    }

    std::optional<UsageError> Option(const std::string& arg, std::size_t& i) {
        // Accepted here for every command. Whether the command takes a slot, and how many, is
        // decided in Check, CheckCopies and CheckFormats.
        if (arg == kSlot || arg.starts_with(std::string(kSlot) + "=")) return Slot(arg, i);
        if (arg == "--json" && (invocation_.command == Command::Show || invocation_.command == Command::Diff)) {
            invocation_.json = true;
            return std::nullopt;
        }
        // The options below belong to set alone. --json has been dealt with above for show and
        // diff, and for set it matches nothing further down and ends as unknown.
        if (invocation_.command != Command::Set) return Fail("unknown option " + Repeated(arg, "'"));
        if (arg == kDryRun) {
            invocation_.dryRun = true;
            return std::nullopt;
        }
        SetOptions& o = invocation_.options;
        // Compares the whole word, so a flag with a value, such as "--max-money=1", does not match
        // here and is reported as unknown below.
        for (const Flag& flag : kFlags)
            if (flag.name == arg) {
                flag.apply(o);
                return std::nullopt;
            }

        // --weapon NAME or --weapon=NAME, and the same for the others.
        const auto equals = arg.find('=');
        // Without an equals sign, find gives npos and substr keeps the whole word. Only the first
        // equals sign splits, so the value may contain others.
        const std::string_view name = std::string_view(arg).substr(0, equals);
        const auto option = std::find_if(kValueOptions.begin(), kValueOptions.end(), [&](const OptionName& v) { return v.name == name; });
        if (option == kValueOptions.end()) return Fail("unknown option " + Repeated(arg, "'"));
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args_.size()) {
            value = args_[++i];
        } else {
            return Fail(std::string(name) + " needs a value");
        }
        // Each case sets one box and leaves the others, so an option may be repeated to add more,
        // and giving the same value twice changes nothing. A flag such as --all-weapons combines
        // with them in any order.
        switch (option->option) {
            case ValueOption::Weapon: {
                const auto k = FindWeapon(value);
                if (!k) return Fail("--weapon takes one of " + Join(WeaponCaptions(), ", ") + ", not " + Repeated(value, "'"));
                o.weapons[*k] = true;
                break;
            }
            case ValueOption::Mana: {
                const auto k = FindManaPower(value);
                if (!k) return Fail("--mana takes a number from 1 to " + std::to_string(kManaPowers) + ", not " + Repeated(value, "'"));
                o.mana[*k] = true;
                break;
            }
            case ValueOption::Magic: {
                const auto m = FindMagicUser(value);
                if (!m) return Fail("--all-magic takes " + Join(MagicUserNames(), " or ") + ", not " + Repeated(value, "'"));
                // The index comes from FindMagicUser and so follows mpIndex, the numbering that
                // OptionWords uses to read the box back.
                o.magic[*m] = true;
                break;
            }
        }
        return std::nullopt;
    }

    // Splits at the first equals sign, so the value may contain more of them or be empty. Only the
    // name is judged here; the value is stored as text, and "hero.level=abc" gets past the parser.
    std::optional<UsageError> Assign(const std::string& arg) {
        const auto equals = arg.find('=');
        // Reached by a second file name given to set, which is why the message mentions that it
        // takes one file.
        if (equals == std::string::npos) return Fail(Repeated(arg, "'") + " is not NAME=VALUE; set takes one file");
        const std::string name = arg.substr(0, equals);
        const auto field = FindField(name);
        if (!field) return Fail("there is no field " + Repeated(name, "'"));
        // Compares the fields found, not the words typed, so two spellings that FindField resolves
        // to the same field also count as given twice.
        for (const Assignment& earlier : invocation_.assignments)
            if (earlier.field == *field) return Fail(name + " is given twice");
        invocation_.assignments.push_back({*field, name, arg.substr(equals + 1)});
        return std::nullopt;
    }

    // Runs once all the words are read, since these rules concern the line as a whole. Commands
    // with rules of their own branch off first; what remains is show, diff and set.
    Parsed Check() {
        if (invocation_.command == Command::Formats) return CheckFormats();
        if (invocation_.command == Command::Backups || invocation_.command == Command::Restore) return CheckCopies();
        const std::size_t wanted = invocation_.command == Command::Diff ? 2 : 1;
        if (invocation_.files.size() < wanted) return *Fail(wanted == 2 ? "diff needs two files" : "no file given");
        // files[wanted] is the first file too many: for diff with three files, wanted is 2 and the
        // message names the third.
        if (invocation_.files.size() > wanted) return *Fail("too many files: " + Repeated(invocation_.files[wanted], "'"));
        for (const std::string& file : invocation_.files)
            if (file.empty()) return *Fail("a file name is empty");
        if (invocation_.command == Command::Set && invocation_.assignments.empty() && !invocation_.options.Any())
            return *Fail("nothing to set: give NAME=VALUE or an option");
        // Fewer slots than files is allowed, so diff may have a single --slot, which then applies
        // to both files.
        if (invocation_.slots.size() > wanted)
            return *Fail(wanted == 2 ? "diff takes --slot at most twice: A's slot, then B's"
                                     : std::string(CommandWord(invocation_.command)) + " takes one --slot");
        return invocation_;
    }

    // backups and restore: one file, no option; restore the copy's number
    // after it, in plain digits from 1.
    Parsed CheckCopies() {
        const std::string word(CommandWord(invocation_.command));
        if (invocation_.json || !invocation_.slots.empty()) return *Fail(word + " takes no option");
        if (invocation_.files.empty()) return *Fail("no file given");
        // Covers the copy number too, which is still among the files here. The call of
        // number.front() below relies on it, as front needs a non-empty string.
        for (const std::string& file : invocation_.files)
            if (file.empty()) return *Fail("a file name is empty");
        // The second word allowed for restore is the copy's number, not another file.
        const std::size_t most = invocation_.command == Command::Restore ? 2 : 1;
        if (invocation_.files.size() > most) return *Fail("too many files: " + Repeated(invocation_.files[most], "'"));
        if (invocation_.files.size() == 2) {
            const std::string& number = invocation_.files[1];
            const char* end = number.data() + number.size();
            const auto [at, error] = std::from_chars(number.data(), end, invocation_.copy);
            // Comparing at with end refuses "2x", and the test of the first digit refuses "0" and
            // "01", so each copy has a single spelling.
            if (error != std::errc{} || at != end || number.front() == '0' || invocation_.copy == 0)
                return *Fail("restore takes the number of a copy as backups lists it (1 the newest), not " +
                             Repeated(number, "'"));
            // Takes the number off again, so that the invocation leaves here with one file, as for
            // backups. When no number was given, copy keeps its initial value.
            invocation_.files.pop_back();
        }
        return invocation_;
    }

    // formats takes nothing but --help.
    Parsed CheckFormats() {
        // The slots need this test because Option accepts --slot whatever the command is.
        if (invocation_.json || !invocation_.slots.empty()) return *Fail("formats takes no option");
        if (!invocation_.files.empty()) return *Fail("formats takes no file: '" + invocation_.files[0] + "'");
        return invocation_;
    }

    // Views the caller's strings; what goes into the invocation is copied from them.
    std::span<const std::string> args_;
    Invocation invocation_;
};

// The words laid out in lines of at most 78 columns, each line after
// `indent` spaces.
std::string Wrapped(const std::vector<std::string>& words, std::size_t indent) {
    constexpr std::size_t kColumns = 78;
    std::string text, line;
    for (const std::string& word : words) {
        // The 1 is the space before the word. With an indent of 25, a line has room for 53
        // characters. A word longer than that is not split but gets a line to itself, and the test
        // for an empty line avoids a blank one before it.
        if (!line.empty() && indent + line.size() + 1 + word.size() > kColumns) {
            text += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Adds the line still being filled. An empty list of words therefore gives one line holding
    // just the indent.
    return text + std::string(indent, ' ') + line + "\n";
}

std::vector<std::string> ValueNames() {
    std::vector<std::string> names;
    for (const NamedRow& value : kValueNames) names.emplace_back(value.name);
    return names;
}

// The names of the values only the magic users have.
std::string MagicUserValues() {
    std::vector<std::string> names;
    for (const NamedRow& value : kValueNames)
        if (fm::kCharacterFields[value.row].perMagicUser) names.emplace_back(value.name);
    return Join(names, " and ");
}

// "(a, b, c)" as words for Wrapped.
std::vector<std::string> Listed(std::vector<std::string> words) {
    // The punctuation is joined to the words before they are wrapped, so a line cannot begin with
    // a comma: a, b and c become "(a,", "b," and "c)". A single word gets both brackets. The list
    // must not be empty, as front and back are used on it.
    for (std::size_t n = 0; n + 1 < words.size(); ++n) words[n] += ",";
    words.front() = std::string("(").append(words.front());
    words.back() += ")";
    return words;
}

// Each number range of kNumberRanges and the values that have it, one
// block each: "    0 to 255      mp, max-mp, strength, ...".
std::string NumberRangeLines() {
    // Columns: the range starts after 4 spaces and the names at column 18, which leaves the label
    // at most 14 characters, the space after it included if there is to be one.
    constexpr std::size_t kLabel = 4, kNames = 18;
    std::string text;
    for (const NumberRange& range : kNumberRanges) {
        std::vector<std::string> names;
        for (const NamedRow& value : kValueNames)
            if (fm::kCharacterFields[value.row].encoding == range.encoding) names.emplace_back(value.name);
        // A range that no named value uses gets no line.
        if (names.empty()) continue;
        for (std::size_t n = 0; n + 1 < names.size(); ++n) names[n] += ",";
        const std::string label = std::to_string(range.takes.min) + " to " + std::to_string(range.takes.max);
        // For "0 to 255", 8 characters long, the padding is 18 - 4 - 8 = 6 spaces. Wrapped indents
        // its first line by 18 as well, and substr drops that indent because the label already
        // fills those columns; the lines after it keep theirs.
        text += std::string(kLabel, ' ') + label + std::string(kNames - kLabel - label.size(), ' ') +
                Wrapped(names, kNames).substr(kNames);
    }
    return text;
}

std::string ProgramHelp() {
    std::string text = UsageLine(std::nullopt) +
                       "\n"
                       "Shows, compares and changes the values of save-state files: the values the\n"
                       "Vantrel window shows, read and written the same way.\n"
                       "\n"
                       "Commands:\n";
    for (const CommandName& c : kCommands) {
        std::string line = "  " + std::string(c.usage);
        // Summaries start at column 38. The usage of formats takes 9 characters with its indent
        // and is padded with 29 spaces; that of diff takes 47, so its summary goes on the next
        // line. The comparison also keeps 38 - line.size() from wrapping round, the sizes being
        // unsigned.
        line += line.size() < 38 ? std::string(38 - line.size(), ' ') : "\n" + std::string(38, ' ');
        text += line + std::string(c.summary) + "\n";
    }
    text += "\n"
            "  -h, --help                          this help; COMMAND --help for a command\n"
            "  --version                           the program's version\n"
            "\n"
            "Examples, the most money in every slot of a game, and what a change would do:\n"
            "  for f in game.zs?; do vantrel-cli set \"$f\" --max-money; done\n"
            "  vantrel-cli set game.zs1 hero.level=50 --dry-run\n"
            "\n"
            "Exit status: 0 done, 1 a value refused, a file problem (the message says\n"
            "whether the file was changed) or output that cannot be written, 2 a usage\n"
            "error. diff's is diff(1)'s: 0 the same values, 1 some differ, 2 trouble.\n";
    return text;
}

// Fixed text apart from the usage line, so the keys, the counts of names and the sample JSON must
// be kept in step by hand with what show prints.
std::string ShowHelp() {
    return UsageLine(Command::Show) +
           "\n"
           "Prints every value of the save state FILE as the window shows it after\n"
           "opening the file: a level as the stored byte plus one, and \"Equipped\" for\n"
           "a slot whose byte is not an item of its list.\n"
           "\n"
           "The first line says what kind of state FILE is, its layers outermost\n"
           "first: \"format: RetroArch rzip > RetroArch > Snes9x\" for a Snes9x state in\n"
           "RetroArch's compressed one, \"RetroArch > Snes9x\" in one not compressed.\n"
           "A state from an archive of slots (bsnes's .bsz) has a line \"slot: NAME\"\n"
           "after it.\n"
           "\n"
           "The last lines give what the window's check boxes write, as FILE holds it\n"
           "now, read only: money, item-ring, weapons, mana, magic.girl, magic.sprite;\n"
           "a byte the tables name nothing by as it is (0x2A).\n"
           "\n"
           "  --slot NAME   the slot NAME of an archive of slots; needed when it holds\n"
           "                more than one, and show without it lists them\n"
           "  --json        one JSON object instead of a table:\n"
           "                {\"format\": \"retroarch/snes9x\", \"hero\": {\"level\": 16, ...},\n"
           "                 \"girl\": {...}, \"sprite\": {...}, \"helmet\": [11 names],\n"
           "                 \"armor\": [...], \"accessory\": [...]}\n"
           "                where \"format\" joins the layers' keys with \"/\" (vantrel-cli\n"
           "                formats lists them); a state from an archive of slots has\n"
           "                \"slot\": NAME after \"format\"; and \"boxes\": {\"money\": N,\n"
           "                \"item-ring\": [12 names, null or bytes], \"weapons\":\n"
           "                {\"Gloves\": true, ...}, \"mana\": {...}, \"magic\": {\"girl\":\n"
           "                true, \"sprite\": false}}.\n";
}

std::string DiffHelp() {
    return UsageLine(Command::Diff) +
           "\n"
           "Lists each value that differs between the save states A and B, one line each,\n"
           "then each of what the check boxes write that differs, as show gives them:\n"
           "  hero.level: 16 -> 50\n"
           "  money: 12345 -> 9999999\n"
           "Prints nothing when they show the same values.\n"
           "\n"
           "  --slot NAME   the slot NAME in both A and B, archives of slots (bsnes's\n"
           "                .bsz); given twice, A's slot and then B's, to compare two\n"
           "                slots of one archive:\n"
           "                  vantrel-cli diff game.bsz game.bsz \\\n"
           "                    --slot 'Quick/Slot 1.bst' --slot 'Quick/Slot 2.bst'\n"
           "  --json        one JSON object instead: {\"hero.level\": [16, 50], ...}\n"
           "\n"
           "Exit status, as diff(1) and cmp(1) give it: 0 every value the same, 1 some\n"
           "differ, 2 trouble (a file that cannot be read, a usage error, output that\n"
           "cannot be written).\n";
}

// The names, number ranges, weapons and magic users come from the tables the parser uses, so a
// change there shows up here by itself. Join puts ".VALUE, " between the character names and the
// literal after it completes the last one, as in "hero.VALUE, girl.VALUE, sprite.VALUE". The texts
// of the options are written out and need a new line for each new option.
std::string SetHelp() {
    return UsageLine(Command::Set) +
           "\n"
           "Writes the named values and options into the save state FILE, and nothing\n"
           "else: what is not named keeps its bytes (a compressed state is written anew,\n"
           "whole). Unlike a save in the window, which writes every box, options not\n"
           "given leave money, weapons, mana, the item ring and magic as they are. Every\n"
           "value is checked first; if one is refused, nothing is written and each\n"
           "refused value is listed with what it takes. Before a byte changes, a copy of\n"
           "FILE as it was is kept (vantrel-cli backups FILE lists them).\n"
           "\n"
           "Names:\n"
           "  " + Join(std::vector<std::string>(kCharacterNames.begin(), kCharacterNames.end()), ".VALUE, ") +
           ".VALUE, where VALUE is one of\n" + Wrapped(ValueNames(), 4) +
           "    (" + MagicUserValues() + " for " + Join(MagicUserNames(), " and ") + " only)\n"
           "  helmet.N, armor.N, accessory.N   inventory slot N, 1 to " + std::to_string(kSlots) + "\n"
           "\n"
           "Values:\n"
           "  a whole number in plain digits, no sign, point or blanks, within its range\n"
           "  (hero.level=50 girl.max-hp=300):\n" +
           NumberRangeLines() +
           "  a slot takes an item's name as the window lists it, in any letter case and\n"
           "  with ' for \u00B4 (armor.2=overalls, accessory.1=\"Wolf's Band\"), or #N for\n"
           "  list position N, #0 being \"Nothing\"; #N is the only way to the second of\n"
           "  two items with the same name (armor.3=#6).\n"
           "\n"
           "Options:\n"
           "  --have-all-items       every item of the item ring\n"
           "  --max-money            the most money\n"
           "  --weapon NAME          the weapon NAME, in any letter case; again for more\n" +
           Wrapped(Listed(WeaponCaptions()), 25) +
           "  --all-weapons          every weapon\n"
           "  --mana N               mana power N, 1 to " + std::to_string(kManaPowers) + "; again for more\n"
           "  --all-mana             every mana power\n"
           "  --all-magic WHO        all magic for " + Join(MagicUserNames(), " or ") + "; again for both\n"
           "  --slot NAME            write into the slot NAME of an archive of slots\n"
           "                         (bsnes's .bsz); needed when it holds more than one\n"
           "  --dry-run              check everything, print each value that would change\n"
           "                         as diff prints it (hero.level: 16 -> 50) and each\n"
           "                         option given (--max-money: would be written, as its\n"
           "                         bytes are not read), and write nothing: the file is\n"
           "                         only read, so whether it can be written is not known\n"
           "\n"
           "Examples:\n"
           "  vantrel-cli set game.zs1 hero.level=50 armor.2=Overalls --max-money\n"
           "  vantrel-cli set game.zs1 hero.level=50 --dry-run\n"
           "\n"
           "Exit status: 0 written (with --dry-run: every value taken), 1 a value\n"
           "refused, a file problem (the message says whether the file was changed) or\n"
           "output that cannot be written, 2 a usage error.\n";
}

std::string FormatsHelp() {
    return UsageLine(Command::Formats) +
           "\n"
           "Lists the kinds of save-state file this program reads, one line each: the\n"
           "key that show --json gives as \"format\", the name, how a save writes into\n"
           "such a file (in place, or decoded and written whole), and the names the\n"
           "emulator usually gives its files. What a file is, its content decides, not\n"
           "its name.\n";
}

// The directory and the limits of 20 copies and 200 MiB are plain text here and do not follow a
// change of the values the program works with.
std::string BackupsHelp() {
    return UsageLine(Command::Backups) +
           "\n"
           "Lists the copies kept of the save state FILE, the newest first, one line\n"
           "each: its number for restore, when it was taken (local time), its size and\n"
           "its path:\n"
           "  1  2027-01-02 22:15:07  62 KB  ~/.local/state/vantrel/backups/game.zs1...\n"
           "\n"
           "A copy of a state is kept as it was before a save changes a byte of it: by\n"
           "set, by the window's first save of a file it opened, and by restore itself.\n"
           "They are kept in $XDG_STATE_HOME/vantrel/backups, or without XDG_STATE_HOME\n"
           "in ~/.local/state/vantrel/backups: the newest 20 of each state, and 200 MiB\n"
           "of them in all, the oldest going first.\n"
           "\n"
           "Exit status: 0 listed, 1 no copy of FILE is kept, 2 a usage error.\n";
}

std::string RestoreHelp() {
    return UsageLine(Command::Restore) +
           "\n"
           "Puts a kept copy of the save state FILE back in its place, whole: copy N as\n"
           "backups lists it now, 1 (the newest) when N is not given. What FILE held is\n"
           "kept as a copy first, so a restore can be undone by restoring copy 1 again.\n"
           "\n"
           "Examples:\n"
           "  vantrel-cli backups game.zs1\n"
           "  vantrel-cli restore game.zs1 2\n"
           "\n"
           "Exit status: 0 put back, 1 no such copy or a file problem (the message says\n"
           "whether the file was changed), 2 a usage error.\n";
}

}  // namespace

// Tells Check whether set has something to write when no assignment is given. A new option in
// SetOptions must be added here, or set would refuse it when it stands alone.
bool SetOptions::Any() const {
    auto any = [](const auto& boxes) { return std::find(boxes.begin(), boxes.end(), true) != boxes.end(); };
    return haveAllItems || maxMoney || any(weapons) || any(mana) || any(magic);
}

Parsed ParseArguments(std::span<const std::string> args) { return Parser(args).Run(); }

// The reverse of Parser::Option: flags first, then single weapons, mana powers and magic users, in
// table order and not in the order typed. An option and its value share one string, without
// quotes, so the result suits messages and not a further parse.
std::vector<std::string> OptionWords(const SetOptions& options) {
    std::vector<std::string> words;
    for (const Flag& flag : kFlags)
        if (flag.given(options)) words.emplace_back(flag.name);
    auto named = [&](ValueOption option, std::string_view value) {
        const auto& entry = *std::find_if(kValueOptions.begin(), kValueOptions.end(), [&](const OptionName& v) { return v.option == option; });
        words.push_back(std::string(entry.name) + " " + std::string(value));
    };
    // A full set has already been named by its flag above, so single names are added only for a
    // partial one. With mana[0] and mana[3] set, the words are "--mana 1" and "--mana 4".
    if (!All(options.weapons))
        for (std::size_t k = 0; k < kWeapons; ++k)
            if (options.weapons[k]) named(ValueOption::Weapon, kWeaponRun.captions[k]);
    if (!All(options.mana))
        for (std::size_t k = 0; k < kManaPowers; ++k)
            if (options.mana[k]) named(ValueOption::Mana, std::to_string(k + 1));
    // Magic has no flag for both, so each user is named. The box is looked up by mpIndex, and a
    // character without one is skipped before the index is used.
    for (std::size_t c = 0; c < kCharacterNames.size(); ++c)
        if (const auto m = fm::kCharacterRecords[c].mpIndex; m && options.magic[static_cast<std::size_t>(*m)])
            named(ValueOption::Magic, kCharacterNames[c]);
    return words;
}

std::string_view CommandWord(Command command) { return Entry(command).name; }

// For one command, its usage line; without a command, those of all, the later ones indented by
// seven spaces to stand under the text after "Usage: ". Each line ends in a newline, on which the
// help texts build.
std::string UsageLine(std::optional<Command> command) {
    if (command) return "Usage: " + std::string(kProgram) + " " + std::string(Entry(*command).usage) + "\n";
    std::string lines;
    for (const CommandName& c : kCommands)
        lines += (lines.empty() ? "Usage: " : "       ") + std::string(kProgram) + " " + std::string(c.usage) + "\n";
    return lines;
}

std::string HelpText(std::optional<Command> command) {
    if (!command) return ProgramHelp();
    switch (*command) {
        case Command::Show: return ShowHelp();
        case Command::Diff: return DiffHelp();
        case Command::Set: return SetHelp();
        case Command::Formats: return FormatsHelp();
        case Command::Backups: return BackupsHelp();
        case Command::Restore: return RestoreHelp();
    }
    // Reached only by a value that is not one of the commands above. As the switch has no default,
    // a compiler can warn about a command left out.
    return {};
}

}  // namespace vantrel::cli
