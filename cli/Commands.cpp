#include "Commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <variant>

#include "Arguments.h"
#include "Backups.h"
#include "FieldEncoding.h"
#include "FieldMap.h"
#include "FieldNames.h"
#include "Formats.h"
#include "Json.h"
#include "Messages.h"
#include "NumberRanges.h"
#include "Output.h"
#include "StateCodec.h"
#include "TypedNames.h"

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace vantrel::cli {
namespace fm = fieldmap;
namespace {

// A path as the command line gives it: its bytes as they are on POSIX;
// UTF-8 on Windows, where wmain made the arguments so.
std::filesystem::path PathOf(const std::string& argument) {
#if defined(_WIN32)
    return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
#else
    return std::filesystem::path(argument);
#endif
}

// What a slot list shows while its byte names no entry of its table, as
// the window shows it.
constexpr std::string_view kEquippedText = "Equipped";

// A field's value as the window shows it.
struct Shown {
    std::string text;             // a number's decimal digits, or a slot's entry
    bool number = false;
    std::optional<int> position;  // a slot's list position; none for "Equipped"
};

Shown ShownValue(const EditorFields& fields, const FieldRef& field) {
    if (const auto* text = std::get_if<TextFieldRef>(&field))
        return {*fm::TextOf(fields, fm::kCharacterFields[text->field], text->character), true, std::nullopt};
    const auto& ref = std::get<SlotRef>(field);
    const auto& run = fm::kEquipmentRuns[ref.run];
    const Slot slot = (fields.*run.lists)[static_cast<std::size_t>(ref.slot)];
    return {std::string(slot ? run.items[static_cast<std::size_t>(*slot)] : kEquippedText), false, slot};
}

bool SameValue(const Shown& a, const Shown& b) { return a.number ? a.text == b.text : a.position == b.position; }

void WriteValue(JsonWriter& json, const Shown& value) {
    std::int64_t number = 0;
    const char* end = value.text.data() + value.text.size();
    if (value.number && std::from_chars(value.text.data(), end, number).ptr == end) {
        json.Number(number);
    } else {
        json.String(value.text);
    }
}

// Characters on a terminal: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadRight(std::string_view text, std::size_t width) {
    return std::string(text) + std::string(width > Columns(text) ? width - Columns(text) : 0, ' ');
}
std::string PadLeft(std::string_view text, std::size_t width) {
    return std::string(width > Columns(text) ? width - Columns(text) : 0, ' ') + std::string(text);
}

// A time as a person reads it, in the local time zone: "2027-01-02 22:15:07".
std::string LocalTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

// A byte no table names, as the listing of the boxes gives it: "0x07".
std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// ---- What the boxes cover -------------------------------------------------
// The runs a save in the window writes from its check boxes, as the file
// holds them now: each a name and its value, in words; read only.

constexpr std::string_view kNone = "none";

// The ring's items in its order, empty places left out, and the bytes it
// names no item by as they are.
std::string RingText(const BoxesShown& shown) {
    std::string text;
    for (const BoxesShown::RingByte& place : shown.ring) {
        if (!place.item && place.byte == fm::kRingEmpty) continue;
        text += (text.empty() ? "" : ", ") +
                (place.item ? std::string(fm::kRingItemTable[*place.item].name) : Hex(place.byte));
    }
    return text.empty() ? std::string(kNone) : text;
}

// The boxes of a run that hold what a ticked box writes, and those that
// hold another byte than an unticked one, with it.
std::string RunText(const BoxesShown& shown, std::size_t run) {
    std::string text;
    for (std::size_t k = 0; k < shown.boxes[run].size(); ++k) {
        const BoxesShown::Box& box = shown.boxes[run][k];
        if (box.holds == BoxesShown::Holds::Unticked) continue;
        text += (text.empty() ? "" : ", ") + std::string(fm::kBoxRuns[run].captions[k]) +
                (box.holds == BoxesShown::Holds::Other ? " (" + Hex(box.byte) + ")" : "");
    }
    return text.empty() ? std::string(kNone) : text;
}

// "all", or the seven bytes as they are.
std::string MagicText(const BoxesShown& shown, std::size_t user) {
    if (shown.allMagic[user]) return "all";
    std::string bytes;
    for (const std::uint8_t byte : shown.magic[user]) bytes += (bytes.empty() ? "" : " ") + Hex(byte);
    return bytes;
}

struct BoxLine {
    std::string name;
    Shown value;
};

// Every run behind the boxes, in the order show lists them.
std::vector<BoxLine> BoxLines(const BoxesShown& shown) {
    std::vector<BoxLine> lines{{std::string(kMoneyName), {std::to_string(shown.money), true, std::nullopt}},
                               {std::string(kRingName), {RingText(shown), false, std::nullopt}}};
    for (const NamedRow& run : kBoxRunNames) lines.push_back({std::string(run.name), {RunText(shown, run.row), false, std::nullopt}});
    for (std::size_t c = 0; c < kCharacterNames.size(); ++c)
        if (const auto m = fm::kCharacterRecords[c].mpIndex)
            lines.push_back({std::string(kMagicName) + "." + std::string(kCharacterNames[c]),
                             {MagicText(shown, static_cast<std::size_t>(*m)), false, std::nullopt}});
    return lines;
}

// ---- Reading -------------------------------------------------------------

// The --slot given for the command's file `k`: of diff's two files, the
// one named for both or each file's own; none when none is given.
std::string_view SlotOf(const Invocation& command, std::size_t k) {
    if (command.slots.empty()) return {};
    return command.slots[std::min(k, command.slots.size() - 1)];
}

// A state as read: its fields, and the identity that notes what kind of
// state it is and what its field block holds.
struct Loaded {
    EditorFields fields;
    FileIdentity identity;
    // The runs behind the boxes; an identity LoadState gives always holds them.
    BoxesShown Boxes() const { return Covered(identity).value_or(BoxesShown{}); }
};

// The state at `path`, of the slot `slot` where it is an archive of slots,
// or a message on `err`.
std::optional<Loaded> Load(const std::string& path, std::string_view slot, std::ostream& err) {
    Loaded state;
    auto loaded = LoadState(PathOf(path), state.fields, slot);
    if (loaded.failed()) {
        err << kProgram << ": " << FileProblem(loaded.error(), Action::Reading) << "\n";
        return std::nullopt;
    }
    state.identity = std::move(loaded.value());
    return state;
}

// The runs behind the boxes as JSON: money a number; the ring's twelve
// places, each an item's name, null when empty or the byte as "0x07";
// each run's boxes by caption, true for what a ticked box writes, false
// for an unticked one's, else the byte; magic true where it is all.
void BoxesJson(JsonWriter& json, const BoxesShown& shown) {
    json.Key("boxes");
    json.BeginObject();
    json.Key(kMoneyName);
    json.Number(shown.money);
    json.Key(kRingName);
    json.BeginArray();
    for (const BoxesShown::RingByte& place : shown.ring) {
        if (place.item)
            json.String(fm::kRingItemTable[*place.item].name);
        else if (place.byte == fm::kRingEmpty)
            json.Null();
        else
            json.String(Hex(place.byte));
    }
    json.EndArray();
    for (const NamedRow& run : kBoxRunNames) {
        json.Key(run.name);
        json.BeginObject();
        for (std::size_t k = 0; k < shown.boxes[run.row].size(); ++k) {
            const BoxesShown::Box& box = shown.boxes[run.row][k];
            json.Key(fm::kBoxRuns[run.row].captions[k]);
            if (box.holds == BoxesShown::Holds::Other)
                json.String(Hex(box.byte));
            else
                json.Bool(box.holds == BoxesShown::Holds::Ticked);
        }
        json.EndObject();
    }
    json.Key(kMagicName);
    json.BeginObject();
    for (std::size_t c = 0; c < kCharacterNames.size(); ++c)
        if (const auto m = fm::kCharacterRecords[c].mpIndex) {
            json.Key(kCharacterNames[c]);
            json.Bool(shown.allMagic[static_cast<std::size_t>(*m)]);
        }
    json.EndObject();
    json.EndObject();
}

void ShowJson(const EditorFields& fields, const container::Format& format, const BoxesShown& boxes, std::ostream& out) {
    JsonWriter json;
    json.BeginObject();
    json.Key("format");
    json.String(FormatKey(format));
    if (!format.slot.empty()) {
        json.Key("slot");
        json.String(format.slot);
    }
    for (std::size_t c = 0; c < kCharacterNames.size(); ++c) {
        json.Key(kCharacterNames[c]);
        json.BeginObject();
        for (const FieldRef& field : AllFields())
            if (const auto* text = std::get_if<TextFieldRef>(&field); text && text->character == static_cast<int>(c)) {
                json.Key(NameOf(field).substr(kCharacterNames[c].size() + 1));
                WriteValue(json, ShownValue(fields, field));
            }
        json.EndObject();
    }
    for (const NamedRow& run : kRunNames) {
        json.Key(run.name);
        json.BeginArray();
        for (int k = 0; k < kSlots; ++k) json.String(ShownValue(fields, SlotRef{run.row, k}).text);
        json.EndArray();
    }
    BoxesJson(json, boxes);
    json.EndObject();
    out << json.Text() << "\n";
}

// The kind of state on a line of its own, and the slot where it came from
// an archive of slots, then three tables: the characters' values in a
// column each, the slots in a column per equipment run, and what the
// window's check boxes write, as the file holds it.
void ShowTable(const EditorFields& fields, const container::Format& format, const BoxesShown& boxes, std::ostream& out) {
    out << "format: " << FormatName(format) << "\n";
    if (!format.slot.empty()) out << "slot: " << format.slot << "\n";
    out << "\n";
    std::size_t nameWidth = 0;
    for (const NamedRow& value : kValueNames) nameWidth = std::max(nameWidth, value.name.size());
    constexpr std::size_t kNumberWidth = 7;

    std::string header = PadRight("", nameWidth);
    for (std::string_view character : kCharacterNames) header += PadLeft(character, kNumberWidth);
    out << header << "\n";
    for (const NamedRow& value : kValueNames) {
        std::string line = PadRight(value.name, nameWidth);
        for (int c = 0; c < kCharacters; ++c) {
            const FieldRef field = TextFieldRef{value.row, c};
            const bool has = fm::ArrayIndex(fm::kCharacterFields[value.row], c).has_value();
            line += PadLeft(has ? ShownValue(fields, field).text : "-", kNumberWidth);
        }
        out << line << "\n";
    }

    std::vector<std::size_t> widths;
    for (const NamedRow& run : kRunNames) {
        std::size_t width = run.name.size();
        for (int k = 0; k < kSlots; ++k) width = std::max(width, Columns(ShownValue(fields, SlotRef{run.row, k}).text));
        widths.push_back(width + 2);
    }
    constexpr std::size_t kSlotWidth = 6;
    std::string runs = PadRight("slot", kSlotWidth);
    for (std::size_t r = 0; r < kRunNames.size(); ++r) runs += PadRight(kRunNames[r].name, widths[r]);
    out << "\n" << runs.substr(0, runs.find_last_not_of(' ') + 1) << "\n";
    for (int k = 0; k < kSlots; ++k) {
        std::string line = PadRight(std::to_string(k + 1), kSlotWidth);
        for (std::size_t r = 0; r < kRunNames.size(); ++r)
            line += PadRight(ShownValue(fields, SlotRef{kRunNames[r].row, k}).text, widths[r]);
        out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }

    const std::vector<BoxLine> lines = BoxLines(boxes);
    std::size_t boxWidth = 0;
    for (const BoxLine& line : lines) boxWidth = std::max(boxWidth, line.name.size());
    out << "\nwhat the window's check boxes write, as the file holds it now:\n";
    for (const BoxLine& line : lines) out << PadRight(line.name, boxWidth + 2) << line.value.text << "\n";
}

int Show(const Invocation& command, std::ostream& out, std::ostream& err) {
    const auto state = Load(command.files[0], SlotOf(command, 0), err);
    if (!state) return kRefused;
    if (command.json) {
        ShowJson(state->fields, state->identity.format, state->Boxes(), out);
    } else {
        ShowTable(state->fields, state->identity.format, state->Boxes(), out);
    }
    return kDone;
}

// Each value that differs between `a` and `b`, one "name: a -> b" line
// each, or one JSON object of [a, b] pairs; with boxes, then each run
// behind the check boxes that differs. Whether any differs.
bool PrintChanges(const EditorFields& a, const EditorFields& b, bool asJson, std::ostream& out,
                  const std::optional<std::pair<BoxesShown, BoxesShown>>& boxes = std::nullopt) {
    bool any = false;
    JsonWriter json;
    json.BeginObject();
    auto print = [&](const std::string& name, const Shown& before, const Shown& after) {
        any = true;
        if (asJson) {
            json.Key(name);
            json.BeginArray();
            WriteValue(json, before);
            WriteValue(json, after);
            json.EndArray();
        } else {
            out << name << ": " << before.text << " -> " << after.text << "\n";
        }
    };
    for (const FieldRef& field : AllFields()) {
        Shown before = ShownValue(a, field);
        Shown after = ShownValue(b, field);
        if (SameValue(before, after)) continue;
        // Two entries of one name ("Kung Fu Suit") differ by position only.
        if (before.text == after.text) {
            before.text += " (#" + std::to_string(*before.position) + ")";
            after.text += " (#" + std::to_string(*after.position) + ")";
        }
        print(NameOf(field), before, after);
    }
    if (boxes) {
        const std::vector<BoxLine> before = BoxLines(boxes->first), after = BoxLines(boxes->second);
        for (std::size_t k = 0; k < before.size(); ++k)
            if (before[k].value.text != after[k].value.text) print(before[k].name, before[k].value, after[k].value);
    }
    json.EndObject();
    if (asJson) out << json.Text() << "\n";
    return any;
}

int Diff(const Invocation& command, std::ostream& out, std::ostream& err) {
    const auto a = Load(command.files[0], SlotOf(command, 0), err);
    const auto b = Load(command.files[1], SlotOf(command, 1), err);
    if (!a || !b) return kTrouble;
    return PrintChanges(a->fields, b->fields, command.json, out, std::pair(a->Boxes(), b->Boxes())) ? kDiffers : kSame;
}

// ---- Writing -------------------------------------------------------------

// A slot's value: an entry's name, typed as SameName takes it (the first
// entry of that name), or #N.
std::optional<int> SlotPosition(const fm::EquipmentRun& run, std::string_view value) {
    if (value.starts_with('#')) {
        int position = 0;
        const char* end = value.data() + value.size();
        const auto [at, error] = std::from_chars(value.data() + 1, end, position);
        if (error != std::errc{} || at != end || value.size() == 1) return std::nullopt;
        return position;  // the codec checks the range, as for the window's lists
    }
    const auto found = std::find_if(run.items.begin(), run.items.end(), [&](std::string_view item) { return SameName(value, item); });
    if (found == run.items.end()) return std::nullopt;
    return static_cast<int>(found - run.items.begin());
}

std::string ItemChoices(const fm::EquipmentRun& run) {
    std::string text = "an item of its list (";
    for (std::size_t p = 0; p < run.items.size(); ++p) text += (p ? ", " : "") + std::string(run.items[p]);
    return text + ") or #0 to #" + std::to_string(run.items.size() - 1);
}

// Puts each NAME=VALUE into `fields` and selects it. What the codec would
// not see (a slot name that is not in the list) or would store as another
// number (70000, -1, 3.5) is refused here.
void TakeValues(const Invocation& command, EditorFields& fields, FieldSelection& selection,
                std::vector<std::optional<std::string>>& refusal) {
    for (std::size_t i = 0; i < command.assignments.size(); ++i) {
        const Assignment& assignment = command.assignments[i];
        if (const auto* text = std::get_if<TextFieldRef>(&assignment.field)) {
            const fm::CharacterField& field = fm::kCharacterFields[text->field];
            const Accepted& range = RangeOf(field.encoding);
            auto number = NumberInRange(assignment.value, range);
            if (!number) {
                refusal[i] = Takes(range);
                continue;
            }
            *fm::TextOf(fields, field, text->character) = std::move(*number);
        } else {
            const auto& ref = std::get<SlotRef>(assignment.field);
            const auto& run = fm::kEquipmentRuns[ref.run];
            const auto position = SlotPosition(run, assignment.value);
            if (!position) {
                refusal[i] = ItemChoices(run);
                continue;
            }
            (fields.*run.lists)[static_cast<std::size_t>(ref.slot)] = *position;
        }
        selection.fields.push_back(assignment.field);
    }
}

void TakeOptions(const SetOptions& options, EditorFields& fields, FieldSelection& selection) {
    fields.chkItemRing = selection.itemRing = options.haveAllItems;
    fields.chkMoney = selection.money = options.maxMoney;
    fields.chkWep = selection.boxes[kWeaponRow] = options.weapons;
    fields.chkMana = selection.boxes[kManaRow] = options.mana;
    fields.chkMagic = selection.magic = options.magic;
}

// set --dry-run, once every value is taken: the file is read, never opened
// for writing, and each value that would change is printed as diff prints
// it. The options' bytes are never read, so each is listed as written.
int DryRun(const Invocation& command, const EditorFields& taken, const FieldSelection& selection, std::ostream& out,
           std::ostream& err) {
    const auto state = Load(command.files[0], SlotOf(command, 0), err);
    if (!state) return kRefused;
    const EditorFields& before = state->fields;
    EditorFields after = before;
    for (const FieldRef& field : selection.fields) {
        if (const auto* text = std::get_if<TextFieldRef>(&field)) {
            const auto& row = fm::kCharacterFields[text->field];
            *fm::TextOf(after, row, text->character) = *fm::TextOf(taken, row, text->character);
        } else {
            const auto& ref = std::get<SlotRef>(field);
            const auto lists = fm::kEquipmentRuns[ref.run].lists;
            (after.*lists)[static_cast<std::size_t>(ref.slot)] = (taken.*lists)[static_cast<std::size_t>(ref.slot)];
        }
    }
    PrintChanges(before, after, false, out);
    for (const std::string& option : OptionWords(command.options)) out << option << ": would be written\n";
    return kDone;
}

int Set(const Invocation& command, std::ostream& out, std::ostream& err) {
    const std::filesystem::path file = PathOf(command.files[0]);
    EditorFields fields;
    FieldSelection selection;
    // Per NAME=VALUE, what it takes when it is refused.
    std::vector<std::optional<std::string>> refusal(command.assignments.size());
    TakeValues(command, fields, selection, refusal);
    TakeOptions(command.options, fields, selection);

    // Checked before the file is opened, so that every refused value is
    // named at once, whatever the file.
    const auto patches = EncodeState(fields, selection);
    if (patches.failed())
        for (const FieldProblem& problem : patches.error().fields)
            for (std::size_t i = 0; i < command.assignments.size(); ++i)
                if (command.assignments[i].field == problem.field) refusal[i] = Takes(problem.accepted);

    std::vector<RefusedValue> refused;
    for (std::size_t i = 0; i < command.assignments.size(); ++i)
        if (refusal[i]) refused.push_back({command.assignments[i].name, command.assignments[i].value, *refusal[i]});
    if (!refused.empty()) {
        err << kProgram << ": " << RefusedValues(command.files[0], refused) << "\n";
        return kRefused;
    }
    if (command.dryRun) return DryRun(command, fields, selection, out, err);

    // No window read the file before: it is read and written under one lock,
    // after a copy of it as it was when the set changes a byte.
    const BackupFolder backups;
    const auto written = SaveState(file, fields, selection, nullptr, SlotOf(command, 0), &backups);
    if (written.failed()) {
        err << kProgram << ": " << FileProblem(written.error(), Action::Writing) << "\n";
        return kRefused;
    }
    return kDone;
}

// ---- Copies ----------------------------------------------------------------

// No copy of `file` in `backups`, as FileProblem words it.
Error NoCopy(const std::filesystem::path& file, const BackupFolder& backups) {
    Error error(ErrorKind::NoBackup, file);
    error.backups = backups.folder();
    return error;
}

// The copies of the state, newest first: the number restore takes, when
// each was taken, its size and its path.
int Backups(const Invocation& command, std::ostream& out, std::ostream& err) {
    const std::filesystem::path file = PathOf(command.files[0]);
    const BackupFolder backups;
    const std::vector<Backup> copies = backups.Of(file);
    if (copies.empty()) {
        err << kProgram << ": " << FileProblem(NoCopy(file, backups), Action::Reading) << "\n";
        return kRefused;
    }
    const std::size_t numberWidth = std::to_string(copies.size()).size();
    std::size_t sizeWidth = 0;
    for (const Backup& copy : copies) sizeWidth = std::max(sizeWidth, SizeInWords(copy.size).size());
    for (std::size_t k = 0; k < copies.size(); ++k)
        out << PadLeft(std::to_string(k + 1), numberWidth) << "  " << LocalTime(copies[k].taken) << "  "
            << PadLeft(SizeInWords(copies[k].size), sizeWidth) << "  " << PathText(copies[k].path) << "\n";
    return kDone;
}

// Puts copy N back, whole, after a copy of what the file holds now.
int Restore(const Invocation& command, std::ostream& out, std::ostream& err) {
    const std::filesystem::path file = PathOf(command.files[0]);
    const BackupFolder backups;
    const std::vector<Backup> copies = backups.Of(file);
    if (copies.empty()) {
        err << kProgram << ": " << FileProblem(NoCopy(file, backups), Action::Writing) << "\n";
        return kRefused;
    }
    if (command.copy > copies.size()) {
        err << kProgram << ": " << NoSuchCopy(file, copies.size(), command.copy) << "\n";
        return kRefused;
    }
    const Backup& copy = copies[command.copy - 1];
    const auto restored = statefile::RestoreState(file, copy.path, backups);
    if (restored.failed()) {
        err << kProgram << ": " << FileProblem(restored.error(), Action::Writing) << "\n";
        return kRefused;
    }
    out << Restored(file, LocalTime(copy.taken)) << "\n";
    return kDone;
}

int Dispatch(const Parsed& parsed, std::ostream& out, std::ostream& err) {
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        err << UsageProblem(*usage);
        return kUsage;
    }
    if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
        out << HelpText(help->command);
        return kDone;
    }
    if (std::holds_alternative<VersionRequest>(parsed)) {
        out << kProgram << " " << VANTREL_VERSION << "\n";
        return kDone;
    }
    const auto& command = std::get<Invocation>(parsed);
    switch (command.command) {
        case Command::Show: return Show(command, out, err);
        case Command::Diff: return Diff(command, out, err);
        case Command::Set: return Set(command, out, err);
        case Command::Formats: ListFormats(out); return kDone;
        case Command::Backups: return Backups(command, out, err);
        case Command::Restore: return Restore(command, out, err);
    }
    return kUsage;
}

}  // namespace

int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const Parsed parsed = ParseArguments(args);
    std::ostringstream printed;
    const int status = Dispatch(parsed, printed, err);
    if (Deliver(printed.view(), out, err)) return status;
    const auto* command = std::get_if<Invocation>(&parsed);
    return command && command->command == Command::Diff ? kTrouble : kRefused;
}

}  // namespace vantrel::cli
