/*
 * Turns the codec's Error values into translated sentences and shows them in message boxes.
 * LoadProblemText and SaveProblemText pick a sentence by error.kind and leave the longer cases to
 * helpers, which add the system's cause, the sizes, the block or slot names and what the user can
 * do next. The same Error member can mean different things under different kinds, so each branch
 * relies on the codec having filled in the members that belong to its kind. Building a text shows
 * nothing; the BoxMessages methods take finished text and block until the user closes the box.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <cerrno>
#include <variant>

#include "Containers.h"
#include "FieldMap.h"
#include "PathText.h"
#include "Text.h"

namespace vantrel {
namespace {
namespace fm = fieldmap;

// Gives the free functions below a tr() whose translation context is "Messages". Translations are
// looked up under that name, so changing it would cut the texts off from their existing
// translations.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(Messages)
};

// The file's full name in quotes, as the user chose it.
QString Quoted(const std::filesystem::path& path) { return QStringLiteral("\"%1\"").arg(ShownName(path)); }

// The system's own words for what went wrong.
QString Cause(const Error& error) {
    // An error code of value 0 tests false. Without this check its message would be the system's
    // wording for success, in the middle of a sentence about a failure.
    return error.system ? QString::fromStdString(error.system.message()) : Words::tr("unknown error");
}

// Gives only the statement, with no advice, because loading and saving each add their own ending.
// File kinds without a case of their own get the general sentence.
QString NotAStateFile(const Error& error) {
    switch (error.found) {
        case FileKind::Folder: return Words::tr("%1 is a folder, not a save-state file.").arg(Quoted(error.path));
        case FileKind::Pipe: return Words::tr("%1 is a pipe, not a save-state file.").arg(Quoted(error.path));
        case FileKind::Device: return Words::tr("%1 is a device, not a save-state file.").arg(Quoted(error.path));
        default: return Words::tr("%1 is not a regular file.").arg(Quoted(error.path));
    }
}


// A size as a person reads it: "100 bytes", "47 KB", "1.2 MB" (1 KB is
// 1000 bytes), rounded down.
QString SizeInWords(std::uint64_t bytes) {
    // Integer division does the rounding down: 999 stays "999 bytes", 47,999 becomes "47 KB" and
    // 999,999 becomes "999 KB", not "1 MB".
    constexpr std::uint64_t kKilo = 1000, kMega = 1000 * 1000;
    if (bytes < kKilo) return bytes == 1 ? Words::tr("1 byte") : Words::tr("%1 bytes").arg(bytes);
    if (bytes < kMega) return Words::tr("%1 KB").arg(bytes / kKilo);
    // Cutting to whole tenths before the floating-point step leaves the one-decimal format nothing
    // to round up: 1,999,999 / 100,000 is 19, shown as "1.9 MB", where formatting 1.999999
    // directly would give "2.0 MB".
    return Words::tr("%1 MB").arg(static_cast<double>(bytes / (kMega / 10)) / 10, 0, 'f', 1);
}

// Covers two cases: with noHeader set, no format was recognised and the file is measured against
// the smallest state the program reads; otherwise the sentence gives the exact byte counts.
QString TooShort(const Error& error) {
    if (error.noHeader) {
        QString held = SizeInWords(error.actualSize), least = SizeInWords(error.requiredSize);
        // For example, 47,100 and 47,900 bytes both read "47 KB", and the message would then say
        // the file is too small while naming the same size twice.
        if (held == least) {  // two sizes that read alike: in bytes
            held = Words::tr("%1 bytes").arg(error.actualSize);
            least = Words::tr("%1 bytes").arg(error.requiredSize);
        }
        // The four strings go in through one arg() call, which substitutes them in a single pass,
        // so a "%2" that is part of a file name is left as it is.
        return Words::tr("%1 is not a save state this program knows: it holds %2, and the smallest state this "
                         "program reads, a %3 state, holds %4.")
            .arg(Quoted(error.path), held, Text(container::Describe(ContainerId::Zsnes).name), least);
    }
    return Words::tr("%1 is too short to be a save state: it has %2 bytes, and a save state has at least %3.")
        .arg(Quoted(error.path))
        .arg(error.actualSize)
        .arg(error.requiredSize);
}

// "Girl: Strength ("300"): enter a whole number from 0 to 255".
QString FieldLine(const FieldProblem& problem) {
    // A slot problem has no typed text or range to quote, so it ends here with the slot's name.
    if (const auto* slot = std::get_if<SlotRef>(&problem.field))
        return Words::tr("%1: choose an item from the list").arg(SlotName(*slot));
    // From here on the variant must hold a TextFieldRef; std::get throws std::bad_variant_access
    // for anything else. Its character and field are used directly as subscripts, so they must be
    // valid positions in the codec's tables.
    const auto& text = std::get<TextFieldRef>(problem.field);
    const QString field = Words::tr("%1: %2 (\"%3\")")
                              .arg(Text(fm::kCharacterRecords[static_cast<std::size_t>(text.character)].name),
                                   Text(fm::kCharacterFields[text.field].caption), QString::fromStdString(problem.text));
    // The template depends on the accepted form: only ValueForm::Number drops the word "whole",
    // and any other form asks for a whole number.
    const QString values = problem.accepted.form == ValueForm::Number
                               ? Words::tr("enter a number from %1 to %2")
                               : Words::tr("enter a whole number from %1 to %2");
    // The limits are filled into `values` separately, and the two halves are then joined by one
    // arg() call. `field` already contains what the user typed, so filling the limits into the
    // joined text could replace a "%1" typed by the user.
    return QStringLiteral("%1: %2").arg(field, values.arg(problem.accepted.min).arg(problem.accepted.max));
}

// What is wrong inside a file whose header names a known format.
QString WhatIsWrong(const Error& error) {
    // What error.block holds depends on the problem: a block's name, the profile's name for
    // UnknownProfile, or the kind of state for WrongSize. Trimming removes padding, so a name
    // stored as "RAM " is quoted as "RAM".
    const QString block = QString::fromStdString(error.block).trimmed();
    // Each result is a clause that BadFormat puts after "but", so it starts in lower case and
    // carries no full stop. A new case has to read on in the same way.
    switch (error.problem) {
        case FormatProblem::TruncatedHeader: return Words::tr("it ends inside its header");
        case FormatProblem::BadHeader: return Words::tr("its header is damaged");
        case FormatProblem::UnknownVersion:
            return Words::tr("it has format version %1, which this program does not know").arg(error.number);
        case FormatProblem::DamagedBlock:
            return Words::tr("at byte %1 it holds something that is not a block of that format").arg(error.offset);
        case FormatProblem::BlockPastEnd: return Words::tr("its block %1 runs past the end of the file").arg(block);
        case FormatProblem::DuplicateBlock: return Words::tr("it holds the block %1 twice").arg(block);
        case FormatProblem::MissingBlock: return Words::tr("it has no block %1").arg(block);
        case FormatProblem::WrongWorkRamSize:
            return Words::tr("its work RAM is %1 bytes, not %2").arg(error.actualSize).arg(error.requiredSize);
        case FormatProblem::UnknownProfile:
            return Words::tr("its profile \"%1\" is none of Accuracy, Balanced and Performance").arg(block);
        // Here requiredSize is the size without battery RAM, so the sentence presents it as a base
        // to which the battery RAM is added, not as the exact size expected.
        case FormatProblem::WrongSize:
            return Words::tr("it has %1 bytes, and a %2 state has %3 plus the cartridge's battery RAM")
                .arg(error.actualSize)
                .arg(block)
                .arg(error.requiredSize);
        case FormatProblem::UnknownLayout:
            return Words::tr("the values around its work RAM are not where that format keeps them");
        case FormatProblem::UnknownCore:
            return Words::tr("what it holds is no save state of an emulator this program knows");
        case FormatProblem::TruncatedStream: return Words::tr("its compressed data ends too early");
        case FormatProblem::DamagedStream: return Words::tr("its compressed data is damaged");
        case FormatProblem::BadChecksum: return Words::tr("its compressed data does not match its checksum");
        case FormatProblem::ChunkLengthWrong: return Words::tr("a chunk's stated length is not what the chunk holds");
        // The sizes take other roles in this case and the next: here requiredSize is the total the
        // file states and actualSize what was found, while for TooLarge requiredSize is the upper
        // limit on the decompressed size.
        case FormatProblem::TotalSizeWrong:
            return Words::tr("it says it holds %1 bytes and really holds %2").arg(error.requiredSize).arg(error.actualSize);
        case FormatProblem::TooLarge:
            return Words::tr("it would decompress to more than %1 bytes, far more than a save state").arg(error.requiredSize);
        case FormatProblem::UnknownMethod:
            // An archive slot gets a sentence without a method number, as compression and
            // encryption share this problem there; error.number is used only for the other
            // formats.
            if (error.format == ContainerId::BsnesArchive)
                return Words::tr("its slot is compressed or encrypted in a way this program does not know");
            return Words::tr("it is compressed by method %1, which this program does not know (it reads method 8, "
                             "deflate)")
                .arg(error.number);
        case FormatProblem::UnknownConsole:
            return Words::tr("it is a state of another console than the SNES (console %1)").arg(error.number);
    }
    // Reached only by a problem value that has no case above, so the sentence in BadFormat is
    // still complete.
    return Words::tr("its content is damaged");
}

// For files whose header was recognised: error.format must name that format, since the sentence
// takes its name from there. NotAState below is for content recognised as something else.
QString BadFormat(const Error& error) {
    return Words::tr("%1 has the header of a %2 file, but %3.")
        .arg(Quoted(error.path), Text(container::Describe(error.format).name), WhatIsWrong(error));
}

QString NotAState(const Error& error) {
    return Words::tr("%1 looks like %2, not a save state of an emulator this program knows.")
        .arg(Quoted(error.path), Text(container::LooksLike(error.looksLike)));
}

// The slots of an archive, as a message lists them: "Quick/Slot 1.bst", "Quick/Slot 2.bst".
QString SlotList(const std::vector<std::string>& names) {
    // An empty list gives an empty string, which would leave a gap in a sentence; SlotProblem
    // therefore checks for an archive without slots before it lists any for a missing slot.
    QStringList quoted;
    for (const std::string& slot : names) quoted << QStringLiteral("\"%1\"").arg(QString::fromStdString(slot));
    return quoted.join(QStringLiteral(", "));
}

// The slot chosen, or to choose, of an archive of slots, and what to do;
// `nothing` says what a save did not do.
QString SlotProblem(const Error& error, const QString& nothing = {}) {
    const QString file = Quoted(error.path);
    // `then` brings its own leading space, and only when there is something to say. A load passes
    // no `nothing`, so the advice follows the first sentence after a single space; a save gets
    // "Nothing was saved." between the two.
    const QString then = nothing.isEmpty() ? QString() : QLatin1Char(' ') + nothing;
    const QString choose = then + Words::tr(" Open it again and choose one of its slots.");
    if (error.kind == ErrorKind::SlotNeeded)
        return Words::tr("%1 holds several save states (%2), and none was chosen.").arg(file, SlotList(error.slotNames)) +
               choose;
    // For a slot that was not found, error.block holds the name of the slot that was asked for.
    const QString slot = QString::fromStdString(error.block);
    // With no slots there is nothing to choose, so this ending asks the user to look at the file
    // again instead of picking a slot.
    if (error.slotNames.empty())
        return Words::tr("%1 holds no slots, so it has no slot \"%2\".").arg(file, slot) + then +
               Words::tr(" Open it again to see what it holds now.");
    return Words::tr("%1 has no slot \"%2\"; it holds %3.").arg(file, slot, SlotList(error.slotNames)) + choose;
}

// Who holds the lock a save or a load could not get.
QString LockedBy(const Error& error) {
    // Writer, and any value without a case, ends at the sentence after the switch. The advice to
    // wait is added by the callers, since it differs between loading and saving.
    switch (error.holder) {
        case LockHolder::Reader: return Words::tr("Another program is using %1.").arg(Quoted(error.path));
        case LockHolder::Unknown: return Words::tr("Another program holds %1.").arg(Quoted(error.path));
        case LockHolder::Writer: break;
    }
    return Words::tr("Another program is writing %1.").arg(Quoted(error.path));
}

// Whether the system's error is `errno_value`, as the codec gives it.
bool Is(const std::error_code& code, int errno_value) {
    // Error numbers have a meaning only within their category, so both are compared. A code in
    // std::system_category with the same number does not match; the codes tested here have to
    // arrive in the generic category.
    return code.value() == errno_value && code.category() == std::generic_category();
}

// What to do when the disk refused a write, by its cause; empty for a
// cause of another kind.
QString DiskAdvice(const Error& error) {
    if (error.system == std::errc::file_too_large)
        return Words::tr("A file-size limit (ulimit -f) stops this program writing that far into the file: "
                         "raise the limit and save again.");
    if (error.system == std::errc::no_space_on_device) return Words::tr("Make room on the disk and save again.");
#ifdef EDQUOT
    // std::errc has no enumerator for an exhausted quota, so this cause is compared by its errno
    // value, and only on platforms that define it.
    if (Is(error.system, EDQUOT))
        return Words::tr("Your disk quota is used up: make room within it, or ask for a larger one, and save again.");
#endif
    // Both callers, AfterWriteFailed and BackupFailed, test for this empty string and put their
    // own general advice in its place.
    return {};
}

// What to do about a write that failed, by its cause.
QString AfterWriteFailed(const Error& error) {
    const QString advice = DiskAdvice(error);
    return advice.isEmpty() ? Words::tr("Check the disk and save again.") : advice;
}

// A whole-file save could not give its new file an extended attribute or
// the access control list the old one has; or the folder would not let
// the new file take the old one's name: a folder with the sticky bit, the
// file another user's.
QString WriteFailed(const Error& error) {
    const QString file = Quoted(error.path);
    const QString unchanged = Words::tr("Nothing was saved: the file is as it was.");
    // This test has to come before the one for EPERM and EACCES: a refused attribute can carry the
    // same codes, and the user would then be told that the folder is the obstacle. A non-empty
    // error.attribute is what marks this case.
    if (!error.attribute.empty()) {
        const QString name = QString::fromStdString(error.attribute);
        // The prefix covers both the access and the default list. "system.posix_acl_access" leads
        // to the command "setfacl -b FILE", and an attribute such as "user.note" to "setfattr -x
        // user.note FILE"; FILE stays in the message for the user to replace.
        const bool acl = error.attribute.starts_with("system.posix_acl");
        const QString what = acl ? Words::tr("its access control list (%1)").arg(name)
                                 : Words::tr("its extended attribute %1").arg(name);
        const QString remove = acl ? QStringLiteral("setfacl -b") : QStringLiteral("setfattr -x %1").arg(name);
        return Words::tr("Writing to %1 failed: a compressed state is saved as a new file, which could not be "
                         "given %2: %3. %4 Copy the file into another folder and open and save the copy there, or "
                         "take the attribute off the file (%5 FILE) and save again.")
            .arg(file, what, Cause(error), unchanged, remove);
    }
    // POSIX allows a rename refused by a sticky folder to be reported by either code, so both lead
    // to the same advice.
    if (Is(error.system, EPERM) || Is(error.system, EACCES))
        return Words::tr("Writing to %1 failed: the folder does not let this user replace the file (%2). %3 A "
                         "compressed state is saved as a new file that takes the old one's place, and a folder with "
                         "the sticky bit lets only the file's owner do that: copy the file into a folder of your "
                         "own, and open and save the copy there.")
            .arg(file, Cause(error), unchanged);
    return Words::tr("Writing to %1 failed: %2. %3 %4").arg(file, Cause(error), unchanged, AfterWriteFailed(error));
}

// The copy of the file a save keeps first could not be made.
QString BackupFailed(const Error& error) {
    // Unlike WriteFailed, the fallback advice here concerns the folder for the copies,
    // error.backups, because the file itself has not been written yet. A full disk or a used-up
    // quota gets the same advice as any other write.
    const QString advice = DiskAdvice(error);
    return Words::tr("Could not keep a copy of %1 in %2 before saving: %3. Nothing was saved. %4")
        .arg(Quoted(error.path), Quoted(error.backups), Cause(error),
             advice.isEmpty() ? Words::tr("Check that the folder can be made and written by you, then save again.")
                              : advice);
}

// Lists every refused field on a line of its own, in the order of error.fields, so that the user
// can correct them all before saving again.
QString BadFields(const Error& error) {
    QStringList lines;
    for (const FieldProblem& problem : error.fields) lines << FieldLine(problem);
    return Words::tr("The state was not saved, because these fields cannot be written:\n\n%1\n\n"
                     "Correct them and save again. The file has not been changed.")
        .arg(lines.join(QLatin1Char('\n')));
}

// The name of the file without its folder, in quotes.
QString QuotedName(const std::filesystem::path& path) { return Quoted(path.filename()); }

// Problems and the question carry the program's name, which is its main window's title.
QString Title(QWidget* owner) { return owner ? owner->window()->windowTitle() : QString(); }

// QMessageBox::Warning is the exclamation icon.
void Show(QWidget* owner, const QString& title, const QString& text) {
    // The box is modal and exec() runs its own event loop, so the call returns only once the user
    // has closed it.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString SlotName(const SlotRef& slot) {
    return Words::tr("%1, slot %2").arg(Text(fm::kEquipmentRuns[slot.run].caption)).arg(slot.slot + 1);
}

// Most branches end with the advice to choose a file and open it again. The locked and slot cases
// leave it out, because there the file is the right one and the user has to wait or pick a slot.
// Kinds without a case read as a plain read failure with the system's cause.
QString LoadProblemText(const Error& error) {
    const QString again = Words::tr("Choose a save-state file and open it again.");
    const QString file = Quoted(error.path);
    switch (error.kind) {
        case ErrorKind::NotFound:
        case ErrorKind::NoPermission:
            return Words::tr("Could not open %1: %2.").arg(file, Cause(error)) + QLatin1Char(' ') + again;
        case ErrorKind::NotRegularFile: return NotAStateFile(error) + QLatin1Char(' ') + again;
        case ErrorKind::TooShort: return TooShort(error) + QLatin1Char(' ') + again;
        case ErrorKind::Locked: return LockedBy(error) + Words::tr(" Wait until it has finished, then open it again.");
        case ErrorKind::BadFormat: return BadFormat(error) + QLatin1Char(' ') + again;
        case ErrorKind::NotAState:
            return NotAState(error) + Words::tr(" It cannot be opened as a save state.") + QLatin1Char(' ') + again;
        case ErrorKind::SlotNeeded:
        case ErrorKind::NoSuchSlot: return SlotProblem(error);
        default: return Words::tr("Could not read %1: %2.").arg(file, Cause(error)) + QLatin1Char(' ') + again;
    }
}

// The user relies on this text to know whether the file on disk was touched. Branches that say
// "Nothing was saved", through `nothing` or in a helper's own words, are for saves that left it
// alone; FailedPartWay and ChangedWhileSaving must not say it. A new kind needs the same decision.
QString SaveProblemText(const Error& error) {
    const QString nothing = Words::tr("Nothing was saved.");
    const QString file = Quoted(error.path);
    switch (error.kind) {
        case ErrorKind::BadFields: return BadFields(error);
        case ErrorKind::NotFound:
        case ErrorKind::NoPermission:
            // error.path still names the state file here, but what refused was its folder, so the
            // advice is about the folder's permissions and not the file's.
            if (error.inFolder)
                return Words::tr("Could not make a new file in the folder of %1: %2. %3 A compressed state is saved "
                                 "as a new file that takes the old one's place: check that the folder is writable "
                                 "for you.")
                    .arg(file, Cause(error), nothing);
            return Words::tr("Could not open %1 for writing: %2. %3 Check that the file still exists and is not read-only.")
                .arg(file, Cause(error), nothing);
        case ErrorKind::NotRegularFile:
            return NotAStateFile(error) + QLatin1Char(' ') + nothing +
                   Words::tr(" Open a save-state file, then save again.");
        case ErrorKind::TooShort: return TooShort(error) + QLatin1Char(' ') + nothing;
        case ErrorKind::ReadFailed:
            return Words::tr("Could not read %1: %2. %3 Check the disk and save again.").arg(file, Cause(error), nothing);
        // WriteFailed promises that the file is as it was, while FailedPartWay warns of a mixture
        // of old and new values. The codec's choice between the two kinds decides which of these
        // the user is told.
        case ErrorKind::WriteFailed: return WriteFailed(error);
        case ErrorKind::FailedPartWay:
            return Words::tr("Writing to %1 failed: %2. The save did not finish, so the file may hold only part of "
                             "the new values. %3")
                .arg(file, Cause(error), AfterWriteFailed(error));
        // The braces give `what` a scope of its own; without them the later case labels would jump
        // past its initialisation, which does not compile.
        case ErrorKind::ChangedWhileSaving: {
            // Tested first because a replacement means the values went to a file that no longer
            // has this name, so comparing lengths would tell the user nothing useful.
            if (error.replaced)
                return Words::tr("Another program replaced %1 with a new file while it was being saved, so the "
                                 "values are not in it. Open the file again and save once more.")
                    .arg(file);
            // In this kind requiredSize is the length before and actualSize the length found
            // afterwards: 100 and 80 read "changed from 100 to 80 bytes". Equal lengths mean that
            // only the content differs, so no sizes are given.
            const QString what =
                error.actualSize != error.requiredSize
                    ? Words::tr("The length of %1 changed from %2 to %3 bytes while it was being saved: another "
                                "program is writing it.")
                          .arg(file)
                          .arg(error.requiredSize)
                          .arg(error.actualSize)
                    : Words::tr("Another program changed %1 while it was being saved.").arg(file);
            return what + Words::tr(" The file may hold only part of the new values. Close the other program, "
                                    "then open the file again.");
        }
        case ErrorKind::ChangedSinceOpened:
            return Words::tr("%1 has changed on disk since it was opened. %2 Open it again to see what it holds now.")
                .arg(file, nothing);
        case ErrorKind::Locked:
            return LockedBy(error) + QLatin1Char(' ') + nothing + Words::tr(" Wait until it has finished, then save again.");
        case ErrorKind::BadFormat: return BadFormat(error) + QLatin1Char(' ') + nothing;
        case ErrorKind::NotAState: return NotAState(error) + QLatin1Char(' ') + nothing;
        case ErrorKind::SlotNeeded:
        case ErrorKind::NoSuchSlot: return SlotProblem(error, nothing);
        case ErrorKind::HardLinked:
            return Words::tr("%1 has %2 names (hard links), and a compressed state is saved as a new file, which "
                             "would replace it under this name only and leave the old state under the others. %3 "
                             "Copy the file in your file manager, open and save the copy here, then copy it back "
                             "over the file, which writes into every name; or remove its other names and save "
                             "again.")
                .arg(file)
                .arg(error.links)
                .arg(nothing);
        case ErrorKind::BackupFailed: return BackupFailed(error);
        case ErrorKind::NoBackup:
            return Words::tr("No copy of %1 is kept in %2. %3").arg(file, Quoted(error.backups), nothing);
    }
    // Reached by a kind that has no case above, so a failed save still gets a message.
    return Words::tr("Could not save %1. %2").arg(file, nothing);
}

// `replaced` takes precedence over `afterFailedSave`: once the name leads to another file, what an
// earlier save left behind is not the point. The texts explain Overwrite and Cancel by name, so
// they have to stay in step with the buttons of AskOverwrite.
QString ChangedOnDiskText(const std::filesystem::path& path, bool replaced, bool afterFailedSave) {
    if (replaced)
        return Words::tr("%1 now names another file than the one that was opened: it was renamed, replaced or "
                         "moved, or a link to it was changed.\n\n"
                         "Overwrite saves the values shown here into the file that %1 names now; what the editor "
                         "does not show keeps what that file holds.\n"
                         "Cancel saves nothing and leaves both files as they are.")
            .arg(Quoted(path));
    // After an unfinished save the change may be this program's own, so this text does not blame
    // the emulator or promise to keep another program's data.
    if (afterFailedSave)
        return Words::tr("%1 has changed on disk since it was opened: the save that did not finish may have "
                         "written part of the new values into it.\n\n"
                         "Overwrite saves all the values shown here into the file as it is now.\n"
                         "Cancel saves nothing and leaves the file as it is.")
            .arg(QuotedName(path));
    return Words::tr("%1 has changed on disk since it was opened, perhaps because the emulator saved into it.\n\n"
                     "Overwrite saves the values shown here into the file as it is now; what the editor does not "
                     "show keeps what the other program wrote.\n"
                     "Cancel saves nothing and leaves the file as it is.")
        .arg(QuotedName(path));
}

// Uses the same box and icon as a problem; only the title differs, being "Saved" where Problem
// takes the title of the owner's window.
void BoxMessages::Saved(QWidget* owner) { Show(owner, Words::tr("Saved"), Words::tr("Your State was cheated/saved")); }

void BoxMessages::Problem(QWidget* owner, const QString& text) { Show(owner, Title(owner), text); }

bool BoxMessages::AskOverwrite(QWidget* owner, const QString& text) {
    // Starts without standard buttons, since Overwrite is a custom one and both are added below.
    QMessageBox box(QMessageBox::Question, Title(owner), text, QMessageBox::NoButton, owner);
    QPushButton* overwrite = box.addButton(Words::tr("Overwrite"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter chooses Cancel, and so do Escape and closing the box through the next call, so the
    // file is overwritten only by a deliberate choice.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // The value exec() returns is not meaningful for a custom button, so the button itself is
    // compared; every outcome other than Overwrite counts as a no.
    return box.clickedButton() == overwrite;
}

}  // namespace vantrel
