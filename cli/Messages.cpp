/*
 * Words the problems and some results of a command for the user. FileProblem is the centre: it
 * switches on the kind of a codec Error and draws on the helpers above it for the system's cause,
 * the damage inside a format, the slots of an archive, the holder of a lock and the advice to
 * give. The other public functions word sizes, refused values, usage errors, kept copies and lost
 * output. They build their strings from the arguments and share no changing state. What a text
 * says about the file, such as that nothing was written, must match what the save did, because the
 * user acts on it.
 */
#include "Messages.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "Containers.h"
#include "FieldMap.h"

namespace vantrel::cli {
namespace {

std::string Prefix() { return std::string(kProgram) + ": "; }

// Built by appending: g++ 12 at -O3 warns (-Wrestrict, wrongly) about
// a literal put in front of a temporary string.
std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "\"";
    quoted += PathText(path);
    return quoted += '"';
}

// An error_code of value zero tests false, and its message would speak of success, so it is worded
// as unknown instead.
std::string Cause(const Error& error) { return error.system ? error.system.message() : "unknown error"; }

// Has no default label, so a compiler that checks switches over enums can point out a kind added
// later. The kinds without words of their own share the last return.
std::string WhatItIs(FileKind kind) {
    switch (kind) {
        case FileKind::Folder: return "a folder";
        case FileKind::Pipe: return "a pipe";
        case FileKind::Device: return "a device";
        case FileKind::Socket: return "a socket";
        case FileKind::Regular:
        case FileKind::Other: break;
    }
    return "not a regular file";
}

// What is wrong inside a file whose header names a known format.
std::string WhatIsWrong(const Error& error) {
    // Names padded with blanks lose them here. For a name that is empty or all blanks,
    // find_last_not_of gives npos, which plus one is 0, so the result is empty rather than an
    // exception.
    const std::string block = error.block.substr(0, error.block.find_last_not_of(' ') + 1);
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    switch (error.problem) {
        case FormatProblem::TruncatedHeader: return "it ends inside its header";
        case FormatProblem::BadHeader: return "its header is damaged";
        case FormatProblem::UnknownVersion:
            return "it has format version " + n(error.number) + ", which this program does not know";
        case FormatProblem::DamagedBlock:
            return "at byte " + n(error.offset) + " it holds something that is not a block of that format";
        case FormatProblem::BlockPastEnd: return "its block " + block + " runs past the end of the file";
        case FormatProblem::DuplicateBlock: return "it holds the block " + block + " twice";
        case FormatProblem::MissingBlock: return "it has no block " + block;
        case FormatProblem::WrongWorkRamSize:
            return "its work RAM is " + n(error.actualSize) + " bytes, not " + n(error.requiredSize);
        case FormatProblem::UnknownProfile:
            return "its profile \"" + block + "\" is none of Accuracy, Balanced and Performance";
        // Here block names the kind of state, and requiredSize is the size without the battery
        // RAM, which the text mentions apart.
        case FormatProblem::WrongSize:
            return "it has " + n(error.actualSize) + " bytes, and a " + block + " state has " + n(error.requiredSize) +
                   " plus the cartridge's battery RAM";
        case FormatProblem::UnknownLayout: return "the values around its work RAM are not where that format keeps them";
        case FormatProblem::UnknownCore: return "what it holds is no save state of an emulator this program knows";
        case FormatProblem::TruncatedStream: return "its compressed data ends too early";
        case FormatProblem::DamagedStream: return "its compressed data is damaged";
        case FormatProblem::BadChecksum: return "its compressed data does not match its checksum";
        case FormatProblem::ChunkLengthWrong: return "a chunk's stated length is not what the chunk holds";
        // In this case requiredSize is the size the file states and actualSize the size found.
        case FormatProblem::TotalSizeWrong:
            return "it says it holds " + n(error.requiredSize) + " bytes and really holds " + n(error.actualSize);
        // In this case requiredSize is the limit on the decompressed size, not a size the file
        // ought to have.
        case FormatProblem::TooLarge:
            return "it would decompress to more than " + n(error.requiredSize) + " bytes, far more than a save state";
        case FormatProblem::UnknownMethod:
            // The archive's text gives no method number, as the cause may be encryption as well as
            // compression.
            if (error.format == ContainerId::BsnesArchive)
                return "its slot is compressed or encrypted in a way this program does not know";
            return "it is compressed by method " + n(error.number) +
                   ", which this program does not know (it reads method 8, deflate)";
        case FormatProblem::UnknownConsole:
            return "it is a state of another console than the SNES (console " + n(error.number) + ")";
    }
    return "its content is damaged";
}

// The slots of an archive, one per line, each after two spaces.
std::string SlotLines(const std::vector<std::string>& slots) {
    std::string lines;
    for (const std::string& slot : slots) lines += "\n  " + slot;
    return lines;
}

// `text` as a POSIX shell takes it as one word: between single quotes.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word += '\'';
}

// A slot to name, or none, in an archive of slots: what it holds and how
// to choose. The slots come one per line, so the advice starts a line.
std::string SlotProblem(const Error& error, const std::string& file, Action action) {
    // Ends in a blank, because more advice follows it. The string of the same name in FileProblem
    // starts with one instead, as it follows a full stop there.
    const std::string untouched = action == Action::Writing ? "Nothing was written. " : "";
    // The test for an empty list also keeps front() below valid; with no slots the second message
    // is used, whatever the kind. The example command names the first slot and quotes it for the
    // shell, so it can be run as shown.
    if (error.kind == ErrorKind::SlotNeeded && !error.slotNames.empty())
        return file + " holds " + std::to_string(error.slotNames.size()) +
               " save states, and the command needs to know which one:" + SlotLines(error.slotNames) + "\n" +
               untouched + "Name one with --slot NAME, as in --slot " + ShellWord(error.slotNames.front()) + ".";
    // The name as the user typed it, in double quotes, and shortened when it is very long.
    const std::string asked = Repeated(error.block, "\"");
    if (error.slotNames.empty())
        return file + " holds no slots, so --slot " + asked + " names nothing in it. " + untouched +
               "Run the command again without --slot.";
    return file + " has no slot " + asked + "; it holds:" + SlotLines(error.slotNames) + "\n" + untouched +
           "Name one of these with --slot NAME.";
}

// Who holds the lock a command could not get.
std::string LockedBy(const Error& error, const std::string& file) {
    switch (error.holder) {
        case LockHolder::Reader: return "another program is using " + file + ".";
        case LockHolder::Unknown: return "another program holds " + file + ".";
        // A writer gets the last return, which also serves a holder value outside the enum.
        case LockHolder::Writer: break;
    }
    return "another program is writing " + file + ".";
}

// Whether the system's error is `errno_value`, as the codec gives it.
bool Is(const std::error_code& code, int errno_value) {
    // The category counts as well as the number: the same value in another category can mean a
    // different error.
    return code.value() == errno_value && code.category() == std::generic_category();
}


// The folder refused to let the new file of a whole-file save take the
// old one's name: a folder with the sticky bit, the file another user's.
bool FolderKeepsTheFile(const Error& error) {
    // The attribute must be empty because EPERM and EACCES can also come from a refused attribute,
    // which has other advice.
    return error.attribute.empty() && (Is(error.system, EPERM) || Is(error.system, EACCES));
}

// The attribute a whole-file save could not give its new file, in words,
// and the command that takes it off the file.
struct AttributeWords {
    std::string what;
    std::string remove;
};
// `file` must already be quoted for the shell, since it goes into the commands unchanged. The
// attribute's name is quoted here for the command but left plain in the words.
AttributeWords Attribute(const Error& error, const std::string& file) {
    // The prefix takes in both system.posix_acl_access and system.posix_acl_default. Access
    // control lists have a tool of their own, so they get setfacl in place of setfattr.
    if (error.attribute.starts_with("system.posix_acl"))
        return {"its access control list (" + error.attribute + ")", "setfacl -b " + file};
    return {"its extended attribute " + error.attribute, "setfattr -x " + ShellWord(error.attribute) + " " + file};
}

// What to do when the disk refused a write, by its cause; none for a
// cause of another kind.
std::optional<std::string> DiskAdvice(const Error& error) {
    // Comparing with std::errc goes through the portable error conditions, so a system-category
    // code that maps to the same condition matches too.
    if (error.system == std::errc::file_too_large)
        return "A file-size limit (ulimit -f) stops writing that far into the file: raise it and run the command "
               "again.";
    if (error.system == std::errc::no_space_on_device) return "Make room on the disk and run the command again.";
#ifdef EDQUOT
    // std::errc has no member for a used-up quota, so this compares the raw errno value, and only
    // on platforms that define it.
    if (Is(error.system, EDQUOT))
        return "Your disk quota is used up: make room within it, or ask for a larger one, and run the command again.";
#endif
    return std::nullopt;
}

// What to do about a write that failed, by its cause.
std::string AfterWriteFailed(const Error& error) {
    // The general advice stands in when DiskAdvice does not recognise the cause.
    return DiskAdvice(error).value_or("Check the disk and run the command again.");
}

// What sets the folder of the copies, as BackupFolder::Default reads it.
#if defined(_WIN32)
constexpr std::string_view kBackupSetting = "%LOCALAPPDATA%";
#else
// Shown without a dollar sign, as the bare name of the variable.
constexpr std::string_view kBackupSetting = "XDG_STATE_HOME";
#endif

// What to do when the copy a save keeps first could not be made.
std::string AfterBackupFailed(const Error& error) {
    // A full disk, a used-up quota or a size limit keeps its own advice. For other causes the
    // folder itself is the likelier trouble, so the text names the setting that moves it.
    return DiskAdvice(error).value_or("Check that the folder can be made and written by you (" +
                                      std::string(kBackupSetting) + " sets where it is), and run the command again.");
}

}  // namespace

// Gives UTF-8 whatever the platform's native path encoding is. The units are copied one by one
// because a std::u8string does not convert to std::string.
std::string PathText(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Uses decimal units and rounds down: 999999 bytes are "999 KB", and 1550000 bytes make 15 tenths,
// so "1.5 MB". Whole-number arithmetic keeps the decimal point a point in any locale.
std::string SizeInWords(std::uint64_t bytes) {
    constexpr std::uint64_t kKilo = 1000, kMega = 1000 * 1000;
    if (bytes < kKilo) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < kMega) return std::to_string(bytes / kKilo) + " KB";
    const std::uint64_t tenths = bytes / (kMega / 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::pair<std::string, std::string> SizesInWords(std::uint64_t a, std::uint64_t b) {
    std::string first = SizeInWords(a), second = SizeInWords(b);
    // Rounding can make different sizes look alike, which would leave a comparison in a message
    // without sense: 1200 and 1900 are both "1 KB" and come out as "1200 bytes" and "1900 bytes".
    // Sizes below 1000 are worded exactly and so cannot meet here, which is why the plural is
    // right.
    if (a != b && first == second) return {std::to_string(a) + " bytes", std::to_string(b) + " bytes"};
    return {first, second};
}

// Gives the text without the program's name in front and without a line end. The fields of the
// error that matter depend on its kind.
std::string FileProblem(const Error& error, Action action) {
    const std::string file = Quoted(error.path);
    // Empty when the command only reads, where a remark about writing would puzzle the user. Cases
    // in which the file may have changed must not use it.
    const std::string untouched = action == Action::Writing ? " Nothing was written." : "";
    switch (error.kind) {
        case ErrorKind::NotFound:
            return file + ": no such file. Check the path and run the command again.";
        case ErrorKind::NotRegularFile:
            return file + " is " + WhatItIs(error.found) + ", not a save-state file." + untouched;
        case ErrorKind::TooShort:
            // Without a header there is no format to name, so the size is set against that of a
            // ZSNES state. Both sizes go through SizesInWords together, so that two different ones
            // never read the same.
            if (error.noHeader)
                return file + " is not a save state this program knows: it holds " +
                       SizesInWords(error.actualSize, error.requiredSize).first +
                       ", and the smallest state this program reads, a " +
                       std::string(container::Describe(ContainerId::Zsnes).name) + " state, holds " +
                       SizesInWords(error.actualSize, error.requiredSize).second + "." +
                       (action == Action::Writing ? untouched : std::string(" It cannot be read."));
            return file + " is too short to be a save state: it has " + std::to_string(error.actualSize) +
                   " bytes, and a save state has at least " + std::to_string(error.requiredSize) + "." + untouched;
        case ErrorKind::NoPermission:
            // A whole-file save needs write permission on the folder, not just on the file, so
            // this case points the user to the folder.
            if (action == Action::Writing && error.inFolder)
                return "cannot make a new file in the folder of " + file + ": " + Cause(error) + "." + untouched +
                       " A compressed state is saved as a new file that takes the old one's place: check that the "
                       "folder is writable for you.";
            return action == Action::Writing
                       ? "cannot write " + file + ": " + Cause(error) + "." + untouched +
                             " Check that the file is writable for you."
                       : "cannot read " + file + ": " + Cause(error) + ". Check that the file is readable for you.";
        case ErrorKind::ReadFailed:
            return "cannot read " + file + ": " + Cause(error) + "." + untouched;
        case ErrorKind::WriteFailed:
            // Goes from the most specific cause to the general one. The attribute comes first
            // because its error code may be the same as that of a folder refusing the replacement.
            if (!error.attribute.empty()) {
                // The path is quoted for the shell here, unlike the one in the sentence, because
                // it ends up inside a command to run.
                const AttributeWords attribute = Attribute(error, ShellWord(PathText(error.path)));
                return "writing " + file + " failed: a compressed state is saved as a new file, which could not be "
                       "given " + attribute.what + ": " + Cause(error) + ". Nothing was written: the file is as it "
                       "was. Run the command on a copy of the file in another folder, or take the attribute off the "
                       "file (" + attribute.remove + ") and run the command again.";
            }
            if (FolderKeepsTheFile(error))
                return "writing " + file + " failed: the folder does not let this user replace the file (" +
                       Cause(error) + "). Nothing was written: the file is as it was. A compressed state is saved as "
                       "a new file that takes the old one's place, and a folder with the sticky bit lets only the "
                       "file's owner do that: run the command on a copy of the file in a folder of your own.";
            // Can promise an unchanged file, which the next case, where the old bytes could not be
            // put back, cannot.
            return "writing " + file + " failed: " + Cause(error) + ". The file is as it was. " +
                   AfterWriteFailed(error);
        case ErrorKind::FailedPartWay:
            return "writing " + file + " failed: " + Cause(error) +
                   ", and the old bytes could not be put back: the file may hold part of the new values. " +
                   AfterWriteFailed(error);
        case ErrorKind::ChangedWhileSaving:
            // The values went into the file that used to have this name, so the user has to save
            // again; a file changed in place is to be checked instead.
            if (error.replaced)
                return "another program replaced " + file +
                       " with a new file while it was written, so the values are not in it. Run the command again.";
            return file +
                   (error.actualSize != error.requiredSize
                        ? " changed its length while it was written (" + std::to_string(error.requiredSize) +
                              " bytes before, " + std::to_string(error.actualSize) + " now)"
                        : " was changed while it was written") +
                   ": another program is writing it. Check the file before using it.";
        case ErrorKind::ChangedSinceOpened:
            // `replaced` tells a new file under the same name from new bytes in the same file; the
            // advice is the same for both.
            return file + (error.replaced ? " was replaced by another file while the command ran."
                                          : " was changed by another program while the command ran.") +
                   untouched + " Run the command again.";
        case ErrorKind::Locked:
            return LockedBy(error, file) + untouched + " Run the command again when it has finished.";
        case ErrorKind::BadFormat:
            // Names the format the error carries, whose header was recognised, and leaves the
            // damage to WhatIsWrong.
            return file + " has the header of a " + std::string(container::Describe(error.format).name) +
                   " file, but " + WhatIsWrong(error) + "." +
                   (action == Action::Writing ? untouched : std::string(" It cannot be read."));
        case ErrorKind::HardLinked:
            return file + " has " + std::to_string(error.links) +
                   " names (hard links), and a compressed state is saved as a new file, which would replace it "
                   "under this name only and leave the old state under the others." + untouched +
                   " Run the command on a copy (cp FILE COPY) and copy that back over the file (cp COPY FILE), "
                   "which writes into every name; or remove its other names and run the command again.";
        case ErrorKind::NotAState:
            return file + " looks like " + std::string(container::LooksLike(error.looksLike)) +
                   ", not a save state of an emulator this program knows." +
                   (action == Action::Writing ? untouched : std::string(" It cannot be read."));
        // Both kinds go to one helper, which tells them apart again by the kind and by whether
        // there are slots to list.
        case ErrorKind::SlotNeeded:
        case ErrorKind::NoSuchSlot:
            return SlotProblem(error, file, action);
        case ErrorKind::BackupFailed:
            // The copy is made before the file is touched, so a failure here leaves the file
            // alone. `backups` is the folder of the copies, not the file.
            return "cannot keep a copy of " + file + " in " + Quoted(error.backups) + " before writing it: " +
                   Cause(error) + "." + untouched + " " + AfterBackupFailed(error);
        case ErrorKind::NoBackup:
            return "no copy of " + file + " is kept in " + Quoted(error.backups) +
                   ": a copy is kept when set, restore or the window's first save of the file changes a byte of "
                   "it." + untouched;
        case ErrorKind::BadFields:
            break;  // worded by RefusedValues, which knows the names as typed
    }
    // Reached for BadFields and for a kind outside the enum, so a caller gets a sentence in those
    // cases too.
    return "cannot use " + file + "." + untouched;
}

// Gives a phrase that fits after "give", which is how RefusedValues uses it. With min 1 and max 99
// a whole number reads "a whole number from 1 to 99"; a list entry leaves min out and starts at
// #0.
std::string Takes(const Accepted& accepted) {
    const std::string range = std::to_string(accepted.min) + " to " + std::to_string(accepted.max);
    switch (accepted.form) {
        case ValueForm::WholeNumber: return "a whole number from " + range;
        case ValueForm::Number: return "a number from " + range;
        case ValueForm::ListEntry: return "an item of its list, or #0 to #" + std::to_string(accepted.max);
    }
    // Reached only for a form outside the enum.
    return {};
}

// One heading, then an indented line for each value, as in "hero.level=0: give a whole number from
// 1 to 99". An empty list would give the heading for several values with nothing under it.
std::string RefusedValues(const std::string& file, const std::vector<RefusedValue>& refused) {
    std::string text = "nothing was written to " + Quoted(file) + ", because " +
                       (refused.size() == 1 ? "this value is refused:" : "these values are refused:");
    for (const RefusedValue& value : refused)
        text += "\n  " + value.name + "=" + Repeated(value.text) + ": give " + value.takes;
    return text;
}

// Unlike the texts of FileProblem, this one is complete: it has the program's name in front and a
// line end at the close. UsageLine must bring its own line end, as none is added after it.
std::string UsageProblem(const UsageError& error) {
    std::string help(kProgram);
    // Without a known command the hint points to the program's general help.
    if (error.command) help.append(" ").append(CommandWord(*error.command));
    help += " --help";
    return Prefix() + error.message + "\n" + UsageLine(error.command) + "Try '" + help + "' for more.\n";
}

std::string Repeated(std::string_view text, std::string_view quote) {
    // Characters as UTF-8 has them: continuation bytes start none.
    constexpr std::size_t kShown = 40;
    // Counts all the characters but notes the byte where the one after the first kShown starts, so
    // the cut never splits a character: for a long run of two-byte letters it is byte 80. In a
    // text of at most kShown characters it stays at the end.
    std::size_t characters = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == kShown) cut = std::min(cut, i);
        ++characters;
    }
    // The limit is in characters, not bytes, so a text in another script is not shortened sooner
    // than an English one.
    if (characters <= kLongText) return std::string(quote) + std::string(text) + std::string(quote);
    // The shortened form has double quotes whatever `quote` is, to set the text apart from the
    // count after it. That count is of the whole text, not of the part shown.
    std::string shortened = "\"";
    shortened.append(text.substr(0, cut));
    return shortened + "\u2026\" (" + std::to_string(characters) + " characters)";
}

std::string NoSuchCopy(const std::filesystem::path& file, std::size_t copies, std::size_t asked) {
    return Quoted(file) + " has " + std::to_string(copies) + (copies == 1 ? " copy" : " copies") +
           ", so there is no copy " + std::to_string(asked) + ". Nothing was written. See them with: " +
           std::string(kProgram) + " backups " + ShellWord(PathText(file));
}

std::string Restored(const std::filesystem::path& file, const std::string& taken) {
    return Quoted(file) + " holds the copy of " + taken + " again; what it held before is kept as the newest copy.";
}

std::string OutputLost(const std::error_code& cause) {
    // A stream can fail without leaving an error code, so a zero cause gets general words instead
    // of a message of success.
    return "cannot write the output: " + (cause ? cause.message() : std::string("the write failed")) +
           ". Check where standard output goes and run the command again.";
}

}  // namespace vantrel::cli
