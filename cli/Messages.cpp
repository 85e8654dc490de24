#include "Messages.h"

#include <algorithm>
#include <cerrno>

#include "Containers.h"

namespace vantrel::cli {
namespace {

std::string Prefix() { return std::string(kProgram) + ": "; }

// Built by appending: g++ 12 at -O3 warns (-Wrestrict, wrongly) about
// a literal put in front of a temporary string.
std::string Quoted(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    std::string quoted = "\"";
    quoted.append(utf8.begin(), utf8.end());
    return quoted += '"';
}

std::string Cause(const Error& error) { return error.system ? error.system.message() : "unknown error"; }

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
        case FormatProblem::WrongSize:
            return "it has " + n(error.actualSize) + " bytes, and a " + block + " state has " + n(error.requiredSize) +
                   " plus the cartridge's battery RAM";
        case FormatProblem::UnknownLayout: return "the values around its work RAM are not where that format keeps them";
        case FormatProblem::UnknownCore: return "what it holds is no save state of an emulator this program knows";
        case FormatProblem::TruncatedStream: return "its compressed data ends too early";
        case FormatProblem::DamagedStream: return "its compressed data is damaged";
        case FormatProblem::BadChecksum: return "its compressed data does not match its checksum";
        case FormatProblem::ChunkLengthWrong: return "a chunk's stated length is not what the chunk holds";
        case FormatProblem::TotalSizeWrong:
            return "it says it holds " + n(error.requiredSize) + " bytes and really holds " + n(error.actualSize);
        case FormatProblem::TooLarge:
            return "it would decompress to more than " + n(error.requiredSize) + " bytes, far more than a save state";
        case FormatProblem::UnknownMethod:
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
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word += '\'';
}

// A slot to name, or none, in an archive of slots: what it holds and how
// to choose. The slots come one per line, so the advice starts a line.
std::string SlotProblem(const Error& error, const std::string& file, Action action) {
    const std::string untouched = action == Action::Writing ? "Nothing was written. " : "";
    if (error.kind == ErrorKind::SlotNeeded && !error.slotNames.empty())
        return file + " holds " + std::to_string(error.slotNames.size()) +
               " save states, and the command needs to know which one:" + SlotLines(error.slotNames) + "\n" +
               untouched + "Name one with --slot NAME, as in --slot " + ShellWord(error.slotNames.front()) + ".";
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
        case LockHolder::Writer: break;
    }
    return "another program is writing " + file + ".";
}

// What to do about a write that failed, by its cause.
std::string AfterWriteFailed(const Error& error) {
    if (error.system == std::errc::file_too_large)
        return "A file-size limit (ulimit -f) stops writing that far into the file: raise it and run the command "
               "again.";
    if (error.system == std::errc::no_space_on_device) return "Make room on the disk and run the command again.";
#ifdef EDQUOT
    if (error.system.value() == EDQUOT && error.system.category() == std::generic_category())
        return "Your disk quota is used up: make room within it, or ask for a larger one, and run the command again.";
#endif
    return "Check the disk and run the command again.";
}

}  // namespace

std::string FileProblem(const Error& error, Action action) {
    const std::string file = Quoted(error.path);
    const std::string untouched = action == Action::Writing ? " Nothing was written." : "";
    switch (error.kind) {
        case ErrorKind::NotFound:
            return file + ": no such file. Check the path and run the command again.";
        case ErrorKind::NotRegularFile:
            return file + " is " + WhatItIs(error.found) + ", not a save-state file." + untouched;
        case ErrorKind::TooShort:
            return file + " is too short to be a save state: it has " + std::to_string(error.actualSize) +
                   " bytes, and a save state has at least " + std::to_string(error.requiredSize) + "." + untouched;
        case ErrorKind::NoPermission:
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
            return "writing " + file + " failed: " + Cause(error) + ". The file is as it was. " +
                   AfterWriteFailed(error);
        case ErrorKind::FailedPartWay:
            return "writing " + file + " failed: " + Cause(error) +
                   ", and the old bytes could not be put back: the file may hold part of the new values. " +
                   AfterWriteFailed(error);
        case ErrorKind::ChangedWhileSaving:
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
            return file + (error.replaced ? " was replaced by another file while the command ran."
                                          : " was changed by another program while the command ran.") +
                   untouched + " Run the command again.";
        case ErrorKind::Locked:
            return LockedBy(error, file) + untouched + " Run the command again when it has finished.";
        case ErrorKind::BadFormat:
            return file + " has the header of a " + std::string(container::Describe(error.format).name) +
                   " file, but " + WhatIsWrong(error) + "." +
                   (action == Action::Writing ? untouched : std::string(" It cannot be read."));
        case ErrorKind::HardLinked:
            return file + " has " + std::to_string(error.links) +
                   " names (hard links), and a compressed state is saved as a new file, which would replace it "
                   "under this name only and leave the old state under the others." + untouched +
                   " Save into a copy of the file, or remove its other names, and run the command again.";
        case ErrorKind::NotAState:
            return file + " looks like " + std::string(container::LooksLike(error.looksLike)) +
                   ", not a save state of an emulator this program knows." +
                   (action == Action::Writing ? untouched : std::string(" It cannot be read."));
        case ErrorKind::SlotNeeded:
        case ErrorKind::NoSuchSlot:
            return SlotProblem(error, file, action);
        case ErrorKind::BadFields:
            break;  // worded by RefusedValues, which knows the names as typed
    }
    return "cannot use " + file + "." + untouched;
}

std::string Takes(const Accepted& accepted) {
    const std::string range = std::to_string(accepted.min) + " to " + std::to_string(accepted.max);
    switch (accepted.form) {
        case ValueForm::WholeNumber: return "a whole number from " + range;
        case ValueForm::Number: return "a number from " + range;
        case ValueForm::ListEntry: return "an item of its list, or #0 to #" + std::to_string(accepted.max);
    }
    return {};
}

std::string RefusedValues(const std::string& file, const std::vector<RefusedValue>& refused) {
    std::string text = "nothing was written to " + Quoted(file) + ", because " +
                       (refused.size() == 1 ? "this value is refused:" : "these values are refused:");
    for (const RefusedValue& value : refused)
        text += "\n  " + value.name + "=" + Repeated(value.text) + ": give " + value.takes;
    return text;
}

std::string UsageProblem(const UsageError& error) {
    std::string help(kProgram);
    if (error.command) help.append(" ").append(CommandWord(*error.command));
    help += " --help";
    return Prefix() + error.message + "\n" + UsageLine(error.command) + "Try '" + help + "' for more.\n";
}

std::string Repeated(std::string_view text, std::string_view quote) {
    // Characters as UTF-8 has them: continuation bytes start none.
    constexpr std::size_t kShown = 40;
    std::size_t characters = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == kShown) cut = std::min(cut, i);
        ++characters;
    }
    if (characters <= kLongText) return std::string(quote) + std::string(text) + std::string(quote);
    std::string shortened = "\"";
    shortened.append(text.substr(0, cut));
    return shortened + "\u2026\" (" + std::to_string(characters) + " characters)";
}

std::string OutputLost(const std::error_code& cause) {
    return "cannot write the output: " + (cause ? cause.message() : std::string("the write failed")) +
           ". Check where standard output goes and run the command again.";
}

}  // namespace vantrel::cli
