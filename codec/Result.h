// What a codec call gives back: its value, the note that it did nothing
// because it had no path, or an error that says what went wrong, where,
// and why. Errors carry facts only; the window puts them into words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace vantrel {

enum class ErrorKind {
    NotFound,            // nothing at the path
    NotRegularFile,      // a folder, a pipe, a device...: `found` says which
    TooShort,            // `actualSize` bytes, fewer than `requiredSize`
    NoPermission,        // not readable, or not writable for a save
    ReadFailed,          // opening or reading failed for another reason
    WriteFailed,         // a write failed, and the old bytes were put back: the file is as it was
    FailedPartWay,       // a write failed, and the old bytes could not be put back
    ChangedWhileSaving,  // another program changed the file during the save: its length, from
                         // `requiredSize` to `actualSize`, or what the save had just written
    ChangedSinceOpened,  // not the file that was read, or changed since: nothing was written
    Locked,              // another program holds the file's lock (`holder`): nothing was written
    BadFields,           // texts the encodings cannot take: `fields` lists them, nothing was written
    BadFormat,           // the header names `format`, but the inside is wrong: `problem` says how
    HardLinked,          // a file written whole has `links` names (hard links), and a new file
                         // would take the place of one only: nothing was written
    NotAState,           // plainly another kind of file (`looksLike`), never written as a ZSNES state
    SlotNeeded,          // an archive of several slots (`slotNames`), and none was named
    NoSuchSlot,          // the slot named (`block`) is not in the file: `slotNames` lists those it has,
                         // none where the file is no archive of slots
    BackupFailed,        // the copy of the file a save keeps first could not be made in `backups`:
                         // nothing was written
    NoBackup,            // a restore found no copy of the file (`backups` is where it looked)
};

// The kinds of file Vantrel reads: compressed layers, wrappers and the
// emulators' own states.
enum class ContainerId : std::uint8_t {
    Gzip,
    Rzip,
    Snes9x,
    Bsnes,
    RetroArch,
    Zsnes,
    Bsnes115,      // bsnes v115 and its descendants (bsnes-hd), flat
    BsnesSlot,     // bsnes's own slot file (.bst): a run-length encoded bsnes v115 state
    BsnesArchive,  // bsnes's archive of one game's slots (.bsz): a ZIP of .bst entries
    Mesen2,        // Mesen2's .mss: a header, then a zlib body of keyed records
    MesenS,        // Mesen-S (format 9): flat blocks
    Snes9x2005,    // snes9x2005 and its Plus build: no header, known by its exact length
    Snes9xOld,     // Snes9x 1.43 and older: "#!snes9x:" and the same blocks as Snes9x
};

// Files that plainly are not save states Vantrel can write, known by their
// first bytes: refused, never taken for a ZSNES state.
enum class Foreign : std::uint8_t { Ares, Zip, Zstandard, Xz, Bzip2, SevenZip, Png, Jpeg, Pdf, Elf, Sqlite };

// What is wrong inside a file whose header names a known format.
enum class FormatProblem : std::uint8_t {
    TruncatedHeader,   // the file ends inside its header
    BadHeader,         // the header is not of the format's form
    UnknownVersion,    // a format version this program does not know: `number` holds it
    DamagedBlock,      // at `offset`, something that is no block header
    BlockPastEnd,      // block `block` runs past the end of the data
    DuplicateBlock,    // block `block` comes twice
    MissingBlock,      // no block `block`
    WrongWorkRamSize,  // the work RAM is `actualSize` bytes, not `requiredSize`
    UnknownProfile,    // a bsnes profile other than Accuracy, Balanced or Performance
    WrongSize,         // `actualSize` bytes, where the format has `requiredSize`
    UnknownLayout,     // the values around the work RAM are not where the format has them
    UnknownCore,       // the data inside holds no state of a known emulator
    TruncatedStream,   // compressed data that ends before its end
    DamagedStream,     // compressed data that cannot be decompressed
    BadChecksum,       // compressed data whose checksum does not match
    ChunkLengthWrong,  // a chunk whose stated length is not what it holds
    TotalSizeWrong,    // the stated total size (`requiredSize`) is not what it holds (`actualSize`)
    TooLarge,          // would decompress to more than `requiredSize` bytes
    UnknownMethod,     // compressed by a method (`number`) other than deflate
    UnknownConsole,    // a state of a console other than the SNES: `number` is the console's
};

// Who holds a lock a save could not get.
enum class LockHolder : std::uint8_t { Writer, Reader, Unknown };

// What a path named, where it was not a regular file.
enum class FileKind { Regular, Folder, Pipe, Device, Socket, Other };

// A text field of one character: an index into fieldmap::kCharacterFields
// and the character (0 Hero, 1 Girl, 2 Sprite).
struct TextFieldRef {
    std::size_t field = 0;
    int character = 0;
    friend bool operator==(const TextFieldRef&, const TextFieldRef&) = default;
};

// One slot list: an index into fieldmap::kEquipmentRuns and the slot (0..10).
struct SlotRef {
    std::size_t run = 0;
    int slot = 0;
    friend bool operator==(const SlotRef&, const SlotRef&) = default;
};

using FieldRef = std::variant<TextFieldRef, SlotRef>;

// The values a field takes: whole numbers, numbers that are rounded to a
// whole one, or positions in its list; all from `min` to `max`. For a
// Number that range is what the user is told to enter: a word field also
// stores any other number of 32 bits, by the word conversion.
enum class ValueForm { WholeNumber, Number, ListEntry };
struct Accepted {
    ValueForm form = ValueForm::WholeNumber;
    std::int64_t min = 0;
    std::int64_t max = 0;
    friend bool operator==(const Accepted&, const Accepted&) = default;
};

// A field a save cannot write, with what it holds (a slot's position as
// decimal digits) and what it would take.
struct FieldProblem {
    FieldRef field;
    std::string text;
    Accepted accepted;
    friend bool operator==(const FieldProblem&, const FieldProblem&) = default;
};

struct Error {
    explicit Error(ErrorKind kind_, std::filesystem::path path_ = {}, std::error_code system_ = {})
        : kind(kind_), path(std::move(path_)), system(system_) {}

    ErrorKind kind;
    std::filesystem::path path;
    std::error_code system;            // the system's own error, where there was one
    FileKind found = FileKind::Regular;  // NotRegularFile
    // Sizes in bytes: TooShort (the file's, and the least a state has),
    // ChangedWhileSaving (the length now, and before), BadFormat (what the
    // problem names a size of: WrongSize, WrongWorkRamSize, TotalSizeWrong,
    // TooLarge).
    std::uint64_t actualSize = 0;
    std::uint64_t requiredSize = 0;
    bool noHeader = false;     // TooShort: the file begins with no header of a kind this program reads
    std::uint64_t links = 0;   // HardLinked: the names the file has
    std::uint64_t number = 0;  // BadFormat: the version (UnknownVersion), method (UnknownMethod) or console (UnknownConsole)
    std::uint64_t offset = 0;  // BadFormat DamagedBlock: where the damage is
    std::vector<FieldProblem> fields;  // BadFields
    // ChangedSinceOpened, ChangedWhileSaving: the path names another file now
    bool replaced = false;
    // NoPermission: the file's folder, where a file written whole gets its
    // new copy, cannot be written
    bool inFolder = false;
    LockHolder holder = LockHolder::Writer;  // Locked
    ContainerId format = ContainerId::Zsnes;  // BadFormat: the layer whose inside is wrong
    FormatProblem problem = FormatProblem::BadHeader;
    std::string block;                        // BadFormat: the block's name, where it names one; NoSuchSlot: the slot
    Foreign looksLike = Foreign::Zip;         // NotAState
    std::vector<std::string> slotNames;       // SlotNeeded, NoSuchSlot: the slots the file holds
    // WriteFailed: the extended attribute (an access control list among
    // them) that could not be given to the new file of a whole-file save
    std::string attribute;
    std::filesystem::path backups;  // BackupFailed, NoBackup: the folder of the copies
};

// The path was empty, so the call did nothing at all.
struct Skipped {};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
    Result(Skipped) : state_(std::in_place_index<2>) {}
    // The value built where it stays, from its parts.
    template <class... Args>
    explicit Result(std::in_place_t, Args&&... args) : state_(std::in_place_index<0>, std::forward<Args>(args)...) {}

    bool ok() const { return state_.index() == 0; }
    bool failed() const { return state_.index() == 1; }
    bool skipped() const { return state_.index() == 2; }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error, Skipped> state_;
};

// The value of a call that has nothing to give back but success.
struct Done {};

}  // namespace vantrel
