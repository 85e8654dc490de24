// The command line's words for problems that name their cause: a damaged
// state of a known format, a file replaced by another, who holds a lock,
// a full quota.
#include <gtest/gtest.h>

#include <cerrno>

#include "Messages.h"

namespace vantrel {
namespace {

// What names the folder of the copies on this system.
#if defined(_WIN32)
const std::string kBackupSetting = "%LOCALAPPDATA%";
#else
const std::string kBackupSetting = "XDG_STATE_HOME";
#endif

// The expected texts quote this one path. Rows that need more than a kind and a system code set
// the other fields afterwards.
Error Made(ErrorKind kind, std::error_code system = {}) { return Error(kind, "/saves/game.000", system); }

// Where actual is kept depends on problem: OtherConsole passes 2, which lands in number, while
// StatedLength passes 9000, which lands in actualSize beside 9100 in requiredSize. A new problem
// whose number the error keeps elsewhere than in actualSize needs a branch of its own here.
Error BadFormat(ContainerId format, FormatProblem problem, std::string block = {}, std::uint64_t actual = 0,
                std::uint64_t required = 0) {
    Error error = Made(ErrorKind::BadFormat);
    error.format = format;
    error.problem = problem;
    error.block = std::move(block);
    // The one number a problem names goes where the error keeps it.
    if (problem == FormatProblem::UnknownVersion || problem == FormatProblem::UnknownMethod ||
        problem == FormatProblem::UnknownConsole)
        error.number = actual;
    else if (problem == FormatProblem::DamagedBlock)
        error.offset = actual;
    else
        error.actualSize = actual;
    error.requiredSize = required;
    return error;
}

// One row of the table: an error, what the command was doing when it met it, and the whole message
// expected. The action can change the ending: StatedLength, met while Reading, ends in "It cannot
// be read.", and OtherConsole, met while Writing, in "Nothing was written."
struct Case {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    cli::Action action;
    Error error;
    std::string text;
};

// Errors that need fields set one by one are made first; those a single call can make stand in
// their row. The sentences are spelled out in full, so a changed word in the program's messages
// shows up here.
std::vector<Case> Cases() {
    // The replaced flag carries the fact that both texts report, and the kind tells when it
    // happened: during the write the values are missing from the new file, before it nothing was
    // written.
    Error replacedDuring = Made(ErrorKind::ChangedWhileSaving);
    replacedDuring.replaced = true;
    Error replacedBefore = Made(ErrorKind::ChangedSinceOpened);
    replacedBefore.replaced = true;
    // A Reader met while writing "is using" the file, and an Unknown holder met while reading
    // "holds" it. The second error also has a system code, whose message the text leaves out.
    Error reader = Made(ErrorKind::Locked);
    reader.holder = LockHolder::Reader;
    Error leased = Made(ErrorKind::Locked, std::make_error_code(std::errc::resource_unavailable_try_again));
    leased.holder = LockHolder::Unknown;
    Error png = Made(ErrorKind::NotAState);
    png.looksLike = Foreign::Png;
    // Here block carries the slot's name as it was asked for. The name holds a blank, so the text
    // has to quote it after --slot.
    Error noSlots = Made(ErrorKind::NoSuchSlot);
    noSlots.block = "Quick/Slot 1.bst";
    // This error and tag share a kind and a code, so only the attribute's name can choose the
    // wording: this one is called an access control list and gets setfacl -b, the other gets
    // setfattr -x.
    Error acl = Made(ErrorKind::WriteFailed, std::make_error_code(std::errc::operation_not_supported));
    acl.attribute = "system.posix_acl_access";
    // The apostrophe tries the quoting of the suggested command. A shell cannot escape one inside
    // single quotes, so the quotes are closed, an escaped apostrophe is added and they are opened
    // again: 'user.it'\''s'.
    Error tag = Made(ErrorKind::WriteFailed, std::make_error_code(std::errc::operation_not_supported));
    tag.attribute = "user.it's";
    // This error and blocked differ only in the system's code, and the advice must follow it: a
    // full disk asks for room, a path that is no directory asks for a check of the folder.
    Error noRoom = Made(ErrorKind::BackupFailed, std::make_error_code(std::errc::no_space_on_device));
    noRoom.backups = "/home/me/.local/state/vantrel/backups";
    Error blocked = Made(ErrorKind::BackupFailed, std::make_error_code(std::errc::not_a_directory));
    blocked.backups = "/home/me/.local/state/vantrel/backups";
    Error none = Made(ErrorKind::NoBackup);
    none.backups = "/home/me/.local/state/vantrel/backups";
    // The sizes are expected in thousands of bytes, cut and not rounded: 47,104 / 1000 gives 47 KB
    // and 61,922 / 1000 gives 61 KB.
    Error headerless = Made(ErrorKind::TooShort);
    headerless.actualSize = 47'104;
    headerless.requiredSize = 61'922;
    headerless.noHeader = true;
    // In thousands, 61,500 would also come out as 61 KB, the same as the smallest size, and the
    // message would seem to contradict itself. This row therefore expects both numbers in bytes.
    Error almost = Made(ErrorKind::TooShort);
    almost.actualSize = 61'500;
    almost.requiredSize = 61'922;
    almost.noHeader = true;
    Error cutShort = Made(ErrorKind::TooShort);  // the data inside a compressed state
    cutShort.actualSize = 70'000;
    cutShort.requiredSize = 127'895;
    Error linked = Made(ErrorKind::HardLinked);
    linked.links = 2;
    const std::string file = "\"/saves/game.000\"";
    const std::string copies = "\"/home/me/.local/state/vantrel/backups\"";
    // System messages differ between platforms and libraries, so the expected text asks for the
    // message of the same code the error holds instead of spelling it out.
    auto says = [](std::errc code) { return std::make_error_code(code).message(); };
    using cli::Action;
    return {
        {"AccessList", Action::Writing, acl,
         "writing " + file + " failed: a compressed state is saved as a new file, which could not be given its "
         "access control list (system.posix_acl_access): " + says(std::errc::operation_not_supported) +
             ". Nothing was written: the file is as it was. Run the command on a copy of the file in another "
             "folder, or take the attribute off the file (setfacl -b '/saves/game.000') and run the command again."},
        {"ExtendedAttribute", Action::Writing, tag,
         "writing " + file + " failed: a compressed state is saved as a new file, which could not be given its "
         "extended attribute user.it's: " + says(std::errc::operation_not_supported) +
             ". Nothing was written: the file is as it was. Run the command on a copy of the file in another "
             "folder, or take the attribute off the file (setfattr -x 'user.it'\\''s' '/saves/game.000') and run "
             "the command again."},
        {"StickyFolder", Action::Writing, Made(ErrorKind::WriteFailed, std::make_error_code(std::errc::operation_not_permitted)),
         "writing " + file + " failed: the folder does not let this user replace the file (" +
             says(std::errc::operation_not_permitted) +
             "). Nothing was written: the file is as it was. A compressed state is saved as a new file that takes "
             "the old one's place, and a folder with the sticky bit lets only the file's owner do that: run the "
             "command on a copy of the file in a folder of your own."},
        {"BackupNoRoom", Action::Writing, noRoom,
         "cannot keep a copy of " + file + " in " + copies + " before writing it: " +
             says(std::errc::no_space_on_device) + ". Nothing was written. Make room on the disk and run the command "
                                                   "again."},
        {"BackupBlocked", Action::Writing, blocked,
         "cannot keep a copy of " + file + " in " + copies + " before writing it: " + says(std::errc::not_a_directory) +
             ". Nothing was written. Check that the folder can be made and written by you (" + kBackupSetting +
             " sets where it is), and run the command again."},
        {"NoBackup", Action::Writing, none,
         "no copy of " + file + " is kept in " + copies +
             ": a copy is kept when set, restore or the window's first save of the file changes a byte of it. "
             "Nothing was written."},
        {"NoKnownHeader", Action::Reading, headerless,
         file + " is not a save state this program knows: it holds 47 KB, and the smallest state this program "
                "reads, a ZSNES state, holds 61 KB. It cannot be read."},
        {"NoKnownHeaderNearlyLongEnough", Action::Writing, almost,
         file + " is not a save state this program knows: it holds 61500 bytes, and the smallest state this program "
                "reads, a ZSNES state, holds 61922 bytes. Nothing was written."},
        {"KnownStateCutShort", Action::Reading, cutShort,
         file + " is too short to be a save state: it has 70000 bytes, and a save state has at least 127895."},
        {"HardLinked", Action::Writing, linked,
         file + " has 2 names (hard links), and a compressed state is saved as a new file, which would replace it "
                "under this name only and leave the old state under the others. Nothing was written. Run the "
                "command on a copy (cp FILE COPY) and copy that back over the file (cp COPY FILE), which writes "
                "into every name; or remove its other names and run the command again."},
        {"Png", Action::Writing, png,
         file + " looks like a PNG image, not a save state of an emulator this program knows. Nothing was written."},
        {"SlotOfNoArchive", Action::Reading, noSlots,
         file + " holds no slots, so --slot \"Quick/Slot 1.bst\" names nothing in it. Run the command again "
                "without --slot."},
        {"StatedLength", Action::Reading, BadFormat(ContainerId::Bsnes115, FormatProblem::TotalSizeWrong, {}, 9000, 9100),
         file + " has the header of a bsnes 115 file, but it says it holds 9100 bytes and really holds 9000. It "
                "cannot be read."},
        {"ZipMethod", Action::Reading, BadFormat(ContainerId::BsnesArchive, FormatProblem::UnknownMethod),
         file + " has the header of a bsnes slots archive file, but its slot is compressed or encrypted in a way "
                "this program does not know. It cannot be read."},
        {"OtherConsole", Action::Writing, BadFormat(ContainerId::Mesen2, FormatProblem::UnknownConsole, {}, 2),
         file + " has the header of a Mesen2 file, but it is a state of another console than the SNES (console "
                "2). Nothing was written."},
        {"MissingRam", Action::Reading, BadFormat(ContainerId::Snes9x, FormatProblem::MissingBlock, "RAM"),
         file + " has the header of a Snes9x file, but it has no block RAM. It cannot be read."},
        {"WrongSize", Action::Writing,
         BadFormat(ContainerId::Bsnes, FormatProblem::WrongSize, "Balanced", 375849, 375848),
         file + " has the header of a bsnes file, but it has 375849 bytes, and a Balanced state has 375848 plus the "
                "cartridge's battery RAM. Nothing was written."},
        {"MemOfNoCore", Action::Reading, BadFormat(ContainerId::RetroArch, FormatProblem::UnknownCore),
         file + " has the header of a RetroArch file, but what it holds is no save state of an emulator this "
                "program knows. It cannot be read."},
        {"ReplacedDuring", Action::Writing, replacedDuring,
         "another program replaced " + file +
             " with a new file while it was written, so the values are not in it. Run the command again."},
        {"ReplacedBefore", Action::Writing, replacedBefore,
         file + " was replaced by another file while the command ran. Nothing was written. Run the command again."},
        {"HeldByReader", Action::Writing, reader,
         "another program is using " + file + ". Nothing was written. Run the command again when it has finished."},
        {"Leased", Action::Reading, leased,
         "another program holds " + file + ". Run the command again when it has finished."},
#ifdef EDQUOT  // none on Windows
        {"Quota", Action::Writing, Made(ErrorKind::WriteFailed, {EDQUOT, std::generic_category()}),
         "writing " + file + " failed: " + std::generic_category().message(EDQUOT) +
             ". The file is as it was. Your disk quota is used up: make room within "
             "it, or ask for a larger one, and run the command again."},
#endif
    };
}

class CliWording : public ::testing::TestWithParam<Case> {};

// FileProblem is called directly with the made error, without running the program. The comparison
// is for equality, so a single changed letter, quote or full stop fails its row.
TEST_P(CliWording, SaysWhatIsWrongAndWhatToDo) {
    EXPECT_EQ(cli::FileProblem(GetParam().error, GetParam().action), GetParam().text);
}

// The last argument names each test after its row, as in
// Problems/CliWording.SaysWhatIsWrongAndWhatToDo/Png. Without it the tests would be numbered by
// their place in the table, and a row put in between would shift the numbers after it.
INSTANTIATE_TEST_SUITE_P(Problems, CliWording, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
