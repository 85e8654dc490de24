// A compressed state is saved whole: a new file beside it, renamed over
// it. Here against what can go wrong on the way (through the system
// layer's table of calls): a full disk, a failing drive, a flush or a
// rename that fails, a folder that cannot be written, an attribute the
// new file cannot take, another program that changes or replaces the file
// meanwhile, what earlier crashes left. Each time the old file
// stays as it was and no new file is left behind; and at every call of a
// save the path names one whole file, the old or the new.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>
#endif

#include <functional>
#include <set>

#include "Compressed.h"
#include "CallsInPlace.h"
#include "FileSystemCan.h"
#include "FileAccess.h"
#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

struct Compressed {
    const char* name;
    const char* fixture;
    std::uint32_t workRam;  // in the data the file holds
    // A file of this kind that holds `inside`, as another program writes
    // one in place of `file`.
    Bytes (*holding)(const Bytes& file, const Bytes& inside);
};
const Compressed kFiles[] = {
    {"gzip", "snes9x-standalone.000", 0x10B97, [](const Bytes&, const Bytes& inside) { return Gzip(inside); }},
    {"rzip", "retroarch-snes9x.state", 0x10BA7, [](const Bytes&, const Bytes& inside) { return Rzip(inside); }},
    {"mesen2", "mesen2-2.1.1.mss", 580, WithMesen2Body},
};

void PrintTo(const Compressed& kind, std::ostream* out) { *out << kind.name; }

constexpr std::uint32_t kHeroLevel = 0xE181;  // work-RAM address

// ---- Faults put into the system layer ------------------------------------

struct Faults {
    std::errc createError{};  // the new file cannot be made
    std::errc writeError{};
    std::errc flushError{};
    std::errc closeError{};   // of the first file closed: the new one
    std::errc renameError{};  // or the exchange that does its work
    std::errc permissionsError{};
    std::errc ownerError{};
    std::errc attributesError{};  // an attribute the new file cannot take: "user.vantrel-test"
    std::function<void()> onCall;      // before every call the save makes
    std::function<void()> afterFlush;  // once the new file is flushed
    std::function<void()> beforePlace;  // as the new file is put in the old one's place
};
Faults faults;
// Run once, at the next lock a save tries.
std::function<void()>* replaceOnce = nullptr;

void Before() {
    if (faults.onCall) faults.onCall();
}
std::error_code Failing(std::errc e) { return e == std::errc{} ? std::error_code{} : std::make_error_code(e); }

std::error_code CreateUnnamed(const std::filesystem::path& folder, sys::NativeHandle& handle) {
    Before();
    if (auto ec = Failing(faults.createError)) return ec;
    return sys::SystemCalls().createUnnamed(folder, handle);
}
std::error_code Create(const std::filesystem::path& folder, sys::NativeHandle& handle, std::filesystem::path& made) {
    Before();
    if (auto ec = Failing(faults.createError)) return ec;
    return sys::SystemCalls().createBeside(folder, handle, made);
}
std::error_code Write(sys::NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                      std::size_t& done) {
    Before();
    if (faults.writeError != std::errc{} && bytes.size() > 1) {
        // Half the bytes go, then the disk is full or fails.
        const auto ec = sys::SystemCalls().writeAt(handle, offset, bytes.first(bytes.size() / 2), done);
        return ec ? ec : Failing(faults.writeError);
    }
    return sys::SystemCalls().writeAt(handle, offset, bytes, done);
}
std::error_code Flush(sys::NativeHandle handle) {
    Before();
    if (auto ec = Failing(faults.flushError)) return ec;
    const auto ec = sys::SystemCalls().flush(handle);
    if (faults.afterFlush) std::exchange(faults.afterFlush, nullptr)();
    return ec;
}
std::error_code Close(sys::NativeHandle handle) {
    Before();
    const auto ec = sys::SystemCalls().close(handle);
    if (faults.closeError != std::errc{}) return Failing(std::exchange(faults.closeError, std::errc{}));
    return ec;
}
std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    Before();
    if (faults.beforePlace) std::exchange(faults.beforePlace, nullptr)();
    if (auto ec = Failing(faults.renameError)) return ec;
    return sys::SystemCalls().rename(from, to);
}
std::error_code Exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    Before();
    if (faults.beforePlace) std::exchange(faults.beforePlace, nullptr)();
    if (auto ec = Failing(faults.renameError)) return ec;
    return sys::SystemCalls().exchange(a, b);
}
std::error_code Permissions(sys::NativeHandle handle, std::uint32_t mode) {
    Before();
    if (auto ec = Failing(faults.permissionsError)) return ec;
    return sys::SystemCalls().setPermissions(handle, mode);
}
std::error_code Owner(sys::NativeHandle handle, std::uint32_t owner, std::uint32_t group) {
    Before();
    if (auto ec = Failing(faults.ownerError)) return ec;
    return sys::SystemCalls().setOwner(handle, owner, group);
}
std::error_code FlushFolder(const std::filesystem::path& folder) {
    Before();
    return sys::SystemCalls().flushFolder(folder);
}
std::error_code Attributes(sys::NativeHandle from, sys::NativeHandle to, std::string& which) {
    Before();
    if (faults.attributesError != std::errc{}) {
        which = "user.vantrel-test";
        return Failing(faults.attributesError);
    }
    return sys::SystemCalls().copyAttributes(from, to, which);
}

class FaultyLayer {
public:
    explicit FaultyLayer(Faults f) { faults = std::move(f); }
    ~FaultyLayer() { faults = {}; }

private:
    CallsInPlace calls_{[](sys::Calls& calls) {
        calls.createUnnamed = CreateUnnamed;
        calls.createBeside = Create;
        calls.writeAt = Write;
        calls.flush = Flush;
        calls.close = Close;
        calls.rename = Rename;
        calls.exchange = Exchange;
        calls.setPermissions = Permissions;
        calls.setOwner = Owner;
        calls.flushFolder = FlushFolder;
        calls.copyAttributes = Attributes;
    }};
};

// ---- A state to save -------------------------------------------------------

struct Loaded {
    std::filesystem::path file;
    Bytes original;
    EditorFields fields;  // as loaded, with the Hero's level changed
    FileIdentity identity;
};

Loaded LoadInto(const TempDir& dir, const Compressed& kind, const std::string& name = "state.000") {
    Loaded l{dir.Write(name, ReadAll(kFixtures / kind.fixture)), {}, {}, {}};
    l.original = ReadAll(l.file);
    auto r = LoadState(l.file, l.fields);
    EXPECT_TRUE(r.ok());
    if (r.ok()) l.identity = r.value();
    l.fields.txtLevel[0] = "50";
    return l;
}

// The Hero's level and strength, the fields these saves change.
Result<Saved> Save(const std::filesystem::path& file, const EditorFields& fields, const FileIdentity& against) {
    FieldSelection what;
    what.fields = {TextFieldRef{0, 0}, TextFieldRef{5, 0}};
    return SaveState(file, fields, what, &against);
}

// What the folder holds, by name.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The data the file holds with the Hero's level at 50, as the save writes it.
Bytes Saved(const Bytes& original, const Compressed& kind) {
    Bytes inside = Inside(original);
    inside.at(kind.workRam + kHeroLevel) = 49;
    return inside;
}

class WholeSave : public ::testing::TestWithParam<Compressed> {};

// ---- Failures before the rename --------------------------------------------

struct Failure {
    const char* what;
    Faults faults;
    ErrorKind kind;
    std::errc system;
};

std::vector<Failure> Failures() {
    std::vector<Failure> out;
    const auto add = [&out](const char* what, ErrorKind kind, std::errc system, auto set) {
        Faults f;
        set(f);
        out.push_back({what, std::move(f), kind, system});
    };
    add("ENOSPC half-way through the new file", ErrorKind::WriteFailed, std::errc::no_space_on_device,
        [](Faults& f) { f.writeError = std::errc::no_space_on_device; });
    add("EIO half-way through the new file", ErrorKind::WriteFailed, std::errc::io_error,
        [](Faults& f) { f.writeError = std::errc::io_error; });
    add("EFBIG (a file-size limit) on the new file", ErrorKind::WriteFailed, std::errc::file_too_large,
        [](Faults& f) { f.writeError = std::errc::file_too_large; });
    add("EIO on the new file's fsync", ErrorKind::WriteFailed, std::errc::io_error,
        [](Faults& f) { f.flushError = std::errc::io_error; });
    add("EIO on the new file's close", ErrorKind::WriteFailed, std::errc::io_error,
        [](Faults& f) { f.closeError = std::errc::io_error; });
    add("EIO on the rename", ErrorKind::WriteFailed, std::errc::io_error,
        [](Faults& f) { f.renameError = std::errc::io_error; });
    add("a folder that cannot be written", ErrorKind::NoPermission, std::errc::permission_denied,
        [](Faults& f) { f.createError = std::errc::permission_denied; });
    add("a folder on a full disk", ErrorKind::WriteFailed, std::errc::no_space_on_device,
        [](Faults& f) { f.createError = std::errc::no_space_on_device; });
    add("the permissions cannot be given", ErrorKind::WriteFailed, std::errc::io_error,
        [](Faults& f) { f.permissionsError = std::errc::io_error; });
    return out;
}

TEST_P(WholeSave, AFailureBeforeTheRenameLeavesTheFileAsItWasAndNoNewFile) {
    for (const Failure& c : Failures()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Loaded l = LoadInto(dir, GetParam());
        {
            const FaultyLayer layer(c.faults);
            const auto r = Save(l.file, l.fields, l.identity);
            ASSERT_TRUE(r.failed());
            EXPECT_EQ(r.error().kind, c.kind);
            EXPECT_EQ(r.error().system, c.system);
            EXPECT_EQ(r.error().path, l.file);
            EXPECT_EQ(r.error().inFolder, c.kind == ErrorKind::NoPermission);
        }
        EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.000"});
        // The file is the one that was read: the same save goes through now.
        const auto again = Save(l.file, l.fields, l.identity);
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(SameBytes(Saved(l.original, GetParam()), Inside(ReadAll(l.file))));
    }
}

TEST_P(WholeSave, AFileChangedOrReplacedAfterTheNewFileWasWrittenIsNotReplaced) {
    struct Case {
        const char* what;
        bool replace;  // another file renamed over the path, or the file written in place
    };
    for (const Case& c : {Case{"written by another program that takes no lock", false},
                          Case{"replaced by another program's new file", true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.replace && !ReplacesOpenFiles(dir.path()))
            GTEST_SKIP() << "no rename over an open file on this file system";
        const Loaded l = LoadInto(dir, GetParam());
        Bytes theirs = Inside(l.original);
        theirs.at(GetParam().workRam + kHeroLevel) = 77;
        const Bytes theirFile = GetParam().holding(l.original, theirs);
        Faults f;
        f.afterFlush = [&] {
            if (c.replace) {
                WriteAll(dir.path() / "theirs", theirFile);
                std::filesystem::rename(dir.path() / "theirs", l.file);
            } else {
                WriteAll(l.file, theirFile);
                // A time of its own, whatever the file clock's step.
                std::filesystem::last_write_time(l.file, std::filesystem::last_write_time(l.file) + std::chrono::seconds(2));
            }
        };
        {
            const FaultyLayer layer(f);
            const auto r = Save(l.file, l.fields, l.identity);
            ASSERT_TRUE(r.failed());
            EXPECT_EQ(r.error().kind, ErrorKind::ChangedSinceOpened);
            EXPECT_EQ(r.error().replaced, c.replace);
        }
        EXPECT_TRUE(SameBytes(theirFile, ReadAll(l.file)));
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.000"});
    }
}

// ---- What a save leaves ----------------------------------------------------

TEST_P(WholeSave, AtEveryCallThePathNamesTheOldFileOrTheNewOneWhole) {
    const Compressed& kind = GetParam();
    TempDir reference;
    const Loaded alone = LoadInto(reference, kind);
    ASSERT_TRUE(Save(alone.file, alone.fields, alone.identity).ok());
    const Bytes after = ReadAll(alone.file);

    TempDir dir;
    const Loaded l = LoadInto(dir, kind);
    std::string seen;  // 'o' old, 'n' new, at each call
    Faults f;
    f.onCall = [&] {
        const Bytes now = ReadAll(l.file);
        seen += now == l.original ? 'o' : now == after ? 'n' : '?';
    };
    {
        const FaultyLayer layer(f);
        ASSERT_TRUE(Save(l.file, l.fields, l.identity).ok());
    }
    EXPECT_EQ(seen.find('?'), std::string::npos) << seen;
    // Old, up to the rename, then new: the folder's flush comes after it.
    EXPECT_EQ(seen.find("no"), std::string::npos) << seen;
    EXPECT_NE(seen.find('o'), std::string::npos) << seen;
    EXPECT_NE(seen.find('n'), std::string::npos) << seen;
    EXPECT_TRUE(SameBytes(after, ReadAll(l.file)));
}

#if !defined(_WIN32)  // modes and owners
TEST_P(WholeSave, TheNewFileKeepsThePermissionsOwnerAndGroup) {
    for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0660}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const Loaded l = LoadInto(dir, GetParam());
        ASSERT_EQ(chmod(l.file.c_str(), mode), 0);
        // As root, another owner and group; otherwise this process's own.
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(l.file.c_str(), 1234, 5678), 0);
        }
        const auto now = IdentifyState(l.file);  // the change of mode changes nothing the identity holds
        ASSERT_TRUE(now.ok());
        ASSERT_TRUE(Save(l.file, l.fields, now.value()).ok());
        struct stat info {};
        ASSERT_EQ(stat(l.file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(info.st_uid, root ? 1234u : geteuid());
        EXPECT_EQ(info.st_gid, root ? 5678u : getegid());
    }
}
#endif

TEST_P(WholeSave, AnOwnerTheProcessMayNotGiveIsLeftToTheSystem) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    Faults f;
    f.ownerError = std::errc::operation_not_permitted;
    const FaultyLayer layer(f);
    ASSERT_TRUE(Save(l.file, l.fields, l.identity).ok());
    EXPECT_TRUE(SameBytes(Saved(l.original, GetParam()), Inside(ReadAll(l.file))));
}

TEST_P(WholeSave, EachSaveGivesTheIdentityOfTheNewFileForTheNext) {
    TempDir dir;
    Loaded l = LoadInto(dir, GetParam());
    FileIdentity identity = l.identity;
    for (int k = 0; k < 3; ++k) {
        l.fields.txtStr[0] = std::to_string(10 + k);
        const auto saved = Save(l.file, l.fields, identity);
        ASSERT_TRUE(saved.ok()) << k;
        EXPECT_NE(saved.value().identity.inode, identity.inode);
        const auto now = IdentifyState(l.file);
        ASSERT_TRUE(now.ok());
        EXPECT_EQ(saved.value().identity, now.value());
        identity = saved.value().identity;
    }
    EditorFields reread;
    ASSERT_TRUE(LoadState(l.file, reread).ok());
    EXPECT_EQ(reread.txtStr[0], "12");
    EXPECT_EQ(reread.txtLevel[0], "50");
}

TEST_P(WholeSave, AFileChangedSinceItWasReadAsksFirstAsForEveryFormat) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    // The emulator saves into the slot again: a new file, as it writes them.
    Bytes theirs = Inside(l.original);
    theirs.at(GetParam().workRam + kHeroLevel) = 77;
    WriteAll(dir.path() / "new", GetParam().holding(l.original, theirs));
    std::filesystem::rename(dir.path() / "new", l.file);
    const Bytes theirFile = ReadAll(l.file);

    const auto refused = Save(l.file, l.fields, l.identity);
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(refused.error().kind, ErrorKind::ChangedSinceOpened);
    EXPECT_TRUE(SameBytes(theirFile, ReadAll(l.file)));
    // Overwrite: the file as it is now.
    const auto now = IdentifyState(l.file);
    ASSERT_TRUE(now.ok());
    ASSERT_TRUE(Save(l.file, l.fields, now.value()).ok());
    EXPECT_TRUE(SameBytes(Saved(theirFile, GetParam()), Inside(ReadAll(l.file))));
}

#if !defined(_WIN32)  // flock; WindowsFileTest.cpp has another Vantrel's lock
TEST_P(WholeSave, ALockHeldElsewhereRefusesTheSave) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    const int other = open(l.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_SH), 0);
    const FaultyLayer layer({});
    const auto r = Save(l.file, l.fields, l.identity);
    close(other);
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().kind, ErrorKind::Locked);
    EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.000"});
}
#endif

// ---- Links -------------------------------------------------------------------

TEST_P(WholeSave, ThroughASymbolicLinkTheFileItLeadsToIsReplaced) {
    // The link in one folder, the file in another: the new file is made
    // beside the file.
    TempDir links, files;
    if (!MakesSymbolicLinks(links.path())) GTEST_SKIP() << "no symbolic links here";
    const Loaded target = LoadInto(files, GetParam());
    const auto link = links.path() / "link.000";
    std::filesystem::create_symlink(target.file, link);
    EditorFields fields;
    const auto loaded = LoadState(link, fields);
    ASSERT_TRUE(loaded.ok());
    fields.txtLevel[0] = "50";
    std::set<std::string> besideTheFile;
    Faults f;
    f.beforePlace = [&] { besideTheFile = Names(files.path()); };
    {
        const FaultyLayer layer(f);
        ASSERT_TRUE(Save(link, fields, loaded.value()).ok());
    }
    EXPECT_EQ(besideTheFile.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target.file);
    EXPECT_TRUE(SameBytes(Saved(target.original, GetParam()), Inside(ReadAll(target.file))));
    EXPECT_EQ(Names(links.path()), std::set<std::string>{"link.000"});
    EXPECT_EQ(Names(files.path()), std::set<std::string>{"state.000"});
}

TEST_P(WholeSave, AFileWithHardLinksIsRefusedAndEveryNameKeepsIt) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    const auto other = dir.path() / "other name.000";
    std::filesystem::create_hard_link(l.file, other);
    const auto now = IdentifyState(l.file);  // a new link is a change of the file's status only
    ASSERT_TRUE(now.ok());
    for (const FileIdentity* against : {&now.value(), static_cast<const FileIdentity*>(nullptr)}) {
        const auto r = SaveState(l.file, l.fields, FieldSelection::Everything(), against);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::HardLinked);
        EXPECT_EQ(r.error().links, 2u);
        EXPECT_EQ(r.error().path, l.file);
    }
    EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
    EXPECT_TRUE(std::filesystem::equivalent(l.file, other));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"state.000", "other name.000"}));

    // A state written in place keeps its links: both names show the save.
    const auto plain = dir.Write("plain.zst", PatternState());
    const auto plainOther = dir.path() / "plain other.zst";
    std::filesystem::create_hard_link(plain, plainOther);
    EditorFields fields;
    const auto loaded = LoadState(plain, fields);
    ASSERT_TRUE(loaded.ok());
    fields.txtStr[0] = "77";
    ASSERT_TRUE(SaveState(plain, fields, loaded.value()).ok());
    EXPECT_EQ(ReadAll(plainOther)[kHero + kStrength], 77);
}

// ---- What another program or a crash may do ---------------------------------

// Whether the folder's file system swaps two names in one step, and makes
// files without a name: where it cannot, a save falls back on a rename and
// on a named new file, which these tests have nothing to show of.
bool Exchanges(const TempDir& dir) {
    const auto a = dir.Write(".a", Bytes{1}), b = dir.Write(".b", Bytes{2});
    const bool can = !sys::SystemCalls().exchange(a, b);
    std::filesystem::remove(a), std::filesystem::remove(b);
    return can;
}
bool MakesUnnamedFiles(const TempDir& dir) {
    sys::NativeHandle handle = 0;
    if (sys::SystemCalls().createUnnamed(dir.path(), handle)) return false;
    (void)sys::SystemCalls().close(handle);
    return true;
}

TEST_P(WholeSave, AnotherProgramsFilePutAtThePathInTheLastMomentStaysThere) {
    // An emulator that saves by a rename, between the last check and the
    // exchange: what comes out is not the file that was read, so it goes back.
    TempDir dir;
    if (!Exchanges(dir)) GTEST_SKIP() << "no exchange of names on this file system";
    const Loaded l = LoadInto(dir, GetParam());
    Bytes others = Inside(l.original);
    others.at(GetParam().workRam + kHeroLevel) = 76;
    const Bytes theirs = GetParam().holding(l.original, others);
    Faults f;
    f.beforePlace = [&] { std::filesystem::rename(dir.Write("theirs.tmp", theirs), l.file); };
    {
        const FaultyLayer layer(f);
        const auto r = Save(l.file, l.fields, l.identity);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::ChangedSinceOpened);
        EXPECT_TRUE(r.error().replaced);
    }
    EXPECT_TRUE(SameBytes(theirs, ReadAll(l.file)));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.000"});
}

#if !defined(_WIN32)  // extended attributes
TEST_P(WholeSave, TheFilesAttributesGoToTheNewFileOrNothingIsSaved) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    constexpr char kName[] = "user.vantrel-test";
    if (::setxattr(l.file.c_str(), kName, "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
    const auto identity = IdentifyState(l.file);  // an attribute set is a change of the file's status only
    ASSERT_TRUE(identity.ok());

    Faults refuse;
    refuse.attributesError = std::errc::operation_not_permitted;
    {
        const FaultyLayer layer(refuse);
        const auto r = Save(l.file, l.fields, identity.value());
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::WriteFailed);
        EXPECT_EQ(r.error().attribute, kName);
    }
    EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.000"});

    ASSERT_TRUE(Save(l.file, l.fields, identity.value()).ok());
    char value[8] = {};
    EXPECT_EQ(::getxattr(l.file.c_str(), kName, value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
}
#else
// Windows's own attributes, which Explorer shows, stay with the state.
TEST_P(WholeSave, TheFilesAttributesGoToTheNewFileOrNothingIsSaved) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    ASSERT_TRUE(::SetFileAttributesW(l.file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const auto identity = IdentifyState(l.file);
    ASSERT_TRUE(identity.ok());

    Faults refuse;
    refuse.attributesError = std::errc::operation_not_permitted;
    {
        const FaultyLayer layer(refuse);
        const auto r = Save(l.file, l.fields, identity.value());
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::WriteFailed);
    }
    EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.000"});

    ASSERT_TRUE(Save(l.file, l.fields, identity.value()).ok());
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(::GetFileAttributesExW(l.file.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(after.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}
#endif

TEST_P(WholeSave, TheNewFileHasNoNameUntilItIsWholeOnTheDisk) {
    // So a crash before leaves nothing behind.
    TempDir dir;
    if (!MakesUnnamedFiles(dir)) GTEST_SKIP() << "no unnamed files on this file system";
    const Loaded l = LoadInto(dir, GetParam());
    std::set<std::string> whenFlushed;
    Faults f;
    f.afterFlush = [&] { whenFlushed = Names(dir.path()); };
    {
        const FaultyLayer layer(f);
        ASSERT_TRUE(Save(l.file, l.fields, l.identity).ok());
    }
    EXPECT_EQ(whenFlushed, std::set<std::string>{"state.000"});
}

TEST_P(WholeSave, WhatEarlierCrashesLeftIsRemovedUnlessASaveHoldsIt) {
    TempDir dir;
    const Loaded l = LoadInto(dir, GetParam());
    for (const char* name : {".vantrel-Ab12Cd", ".state.000.vantrel-x9QzT1", ".vantrel-Held00", "notes.vantrel-keep"})
        dir.Write(name, Bytes{1, 2, 3});
    // Another save's new file, locked while it writes.
#if defined(_WIN32)
    sys::File held;
    ASSERT_FALSE(sys::File::Open(dir.path() / ".vantrel-Held00", sys::Access::Read, held));
    bool locked = false;
    ASSERT_FALSE(held.TryLock(sys::LockKind::Exclusive, locked));
    ASSERT_TRUE(locked);
    ASSERT_TRUE(Save(l.file, l.fields, l.identity).ok());
    (void)held.Close();
#else
    const int held = ::open((dir.path() / ".vantrel-Held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(Save(l.file, l.fields, l.identity).ok());
    ::close(held);
#endif
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"state.000", ".vantrel-Held00", "notes.vantrel-keep"}));
}

TEST_P(WholeSave, AStateOfTheLongestNameCanBeSavedWhole) {
    TempDir dir;
    const std::string name = std::string(255 - 4, 's') + ".000";
    const Loaded l = LoadInto(dir, GetParam(), name);
    ASSERT_TRUE(Save(l.file, l.fields, l.identity).ok());
    EXPECT_TRUE(SameBytes(Saved(l.original, GetParam()), Inside(ReadAll(l.file))));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});
}

TEST_P(WholeSave, ACommandWithoutAnIdentityFollowsTheFileAnotherSavePutInPlace) {
    // The command waited for the lock on the file another save then
    // replaced: it goes on with the new file, for a show and a set alike.
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "set" : "show");
        TempDir dir;
        if (!ReplacesOpenFiles(dir.path())) GTEST_SKIP() << "no rename over an open file on this file system";
        const Loaded l = LoadInto(dir, GetParam());
        Bytes others = Inside(l.original);
        others.at(GetParam().workRam + kHeroLevel) = 76;  // level 77
        const Bytes theirs = GetParam().holding(l.original, others);
        bool replaced = false;
        CallsInPlace calls{[](sys::Calls& c) {
            c.tryLock = [](sys::NativeHandle handle, sys::LockKind kind, bool& held) {
                if (auto* replace = std::exchange(replaceOnce, nullptr)) (*replace)();
                return sys::SystemCalls().tryLock(handle, kind, held);
            };
        }};
        std::function<void()> replace = [&] {
            std::filesystem::rename(dir.Write("theirs.tmp", theirs), l.file);
            replaced = true;
        };
        replaceOnce = &replace;
        EditorFields fields;
        if (set) {
            FieldSelection what;
            what.fields = {TextFieldRef{5, 0}};
            fields.txtStr[0] = "77";
            ASSERT_TRUE(SaveState(l.file, fields, what, nullptr).ok());
            ASSERT_TRUE(LoadState(l.file, fields).ok());
            EXPECT_EQ(fields.txtStr[0], "77");
        } else {
            ASSERT_TRUE(LoadState(l.file, fields).ok());
        }
        EXPECT_TRUE(replaced);
        EXPECT_EQ(fields.txtLevel[0], "77");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WholeSave, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<Compressed>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
