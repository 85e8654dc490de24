#include "Messages.h"

#include <algorithm>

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

// What to do about a write that failed, by its cause.
std::string AfterWriteFailed(const Error& error) {
    if (error.system == std::errc::file_too_large)
        return "A file-size limit (ulimit -f) stops writing that far into the file: raise it and run the command "
               "again.";
    if (error.system == std::errc::no_space_on_device) return "Make room on the disk and run the command again.";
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
            return action == Action::Writing
                       ? "cannot write " + file + ": " + Cause(error) + "." + untouched +
                             " Check that the file is writable for you."
                       : "cannot read " + file + ": " + Cause(error) + ". Check that the file is readable for you.";
        case ErrorKind::ReadFailed:
            return "cannot read " + file + ": " + Cause(error) + "." + untouched;
        case ErrorKind::WriteFailed:
            return "writing " + file + " failed: " + Cause(error) +
                   ". The old bytes were put back, so the file is as it was. " + AfterWriteFailed(error);
        case ErrorKind::FailedPartWay:
            return "writing " + file + " failed: " + Cause(error) +
                   ", and the old bytes could not be put back: the file may hold part of the new values. " +
                   AfterWriteFailed(error);
        case ErrorKind::ChangedWhileSaving:
            return file +
                   (error.actualSize != error.requiredSize
                        ? " changed its length while it was written (" + std::to_string(error.requiredSize) +
                              " bytes before, " + std::to_string(error.actualSize) + " now)"
                        : " was changed while it was written") +
                   ": another program is writing it. Check the file before using it.";
        case ErrorKind::ChangedSinceOpened:
            return file + " was changed by another program while the command ran." + untouched +
                   " Run the command again.";
        case ErrorKind::Locked:
            return "another program is writing " + file + "." + untouched +
                   " Run the command again when it has finished.";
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
