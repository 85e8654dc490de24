// vantrel-cli's Windows behaviour, through the program: lines it prints in
// text mode, arguments that come through a UTF-16 command line, names in
// any script and paths past 260 characters, a state another program holds
// with its own sharing, and pipes, devices and folders named as such.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "CliState.h"
#include "FileSystemCan.h"
#include "RunCli.h"
#include "WindowsFiles.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

Bytes ReadLong(const std::filesystem::path& file) {
    Bytes bytes;
    const HANDLE in = ::CreateFileW(Long(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(in, INVALID_HANDLE_VALUE) << ::GetLastError();
    if (in == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    ::CloseHandle(in);
    return bytes;
}

// The C runtime writes text mode: each line the program prints ends in
// "\r\n" on both outputs, and its UTF-8 comes through whatever the
// console's code page.
TEST(CliWindows, LinesEndInCrLfAndTextStaysUtf8) {
    TempDir dir;
    const std::string file = Utf8(dir.Write("game.zs1", CliState()));
    RunOptions raw;
    raw.keepLineEnds = true;
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onOut;  // else on the error output
        std::string part;
    };
    for (const Case& c : {Case{{"show", file}, 0, true, "6     Rabite Cap    Kung Fu Suit  Wolf\u00B4s Band\r\n"},
                          Case{{"show", file, "--json"}, 0, true, "\"Imp\\u00b4s Ring\""},
                          Case{{"set", file, "hero.level=\u00E4"}, 1, false, "hero.level=\u00E4: give a whole number"},
                          Case{{"frobnicate"}, 2, false, "Usage: vantrel-cli"}}) {
        SCOPED_TRACE(c.args[0]);
        const auto run = RunCli(c.args, raw);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string& text = c.onOut ? run.out : run.err;
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            ASSERT_EQ(text[at - 1], '\r') << "a line feed alone at " << at << " in\n" << text;
    }
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// Each argument reaches the program as it was given, through a command
// line quoted as CommandLineToArgvW reads it: blanks, quotes, backslashes
// before a quote and at the end, and characters outside the BMP. A value
// set refuses is repeated whole in its message.
TEST(CliWindows, ArgumentsComeThroughTheCommandLineWhole) {
    TempDir dir;
    const std::string file = Utf8(dir.Write("game.zs1", CliState()));
    for (const std::string value : {"1 2", "\"5\"", "say \"hi\" twice", "back\\slash", "end\\", "end\\\\",
                                    "\\\"5\\\"", "a\\\\\"b", "\u30BB\u30FC\u30D6", "\U0001F600 1"}) {
        SCOPED_TRACE(value);
        const auto run = RunCli({"set", file, "hero.level=" + value});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("hero.level=" + value + ": give a whole number from 1 to 256\n"), std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// Names in other scripts, and paths longer than the old 260-character
// limit, in place and written whole: show reads them and set writes them.
TEST(CliWindows, NamesInAnyScriptAndLongPathsAreShownAndSet) {
    TempDir dir;
    std::filesystem::path deep = dir.path();
    while (deep.native().size() < 300) {
        deep /= std::wstring(40, L'd');
        ASSERT_TRUE(::CreateDirectoryW(Long(deep).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const Bytes compressed = ReadAll(kFixtures / "snes9x-standalone.000");
    struct Case {
        std::filesystem::path file;
        Bytes bytes;
    };
    const Case cases[] = {
        {dir.path() / L"\u30BB\u30FC\u30D6 \U0001F600 \u00FC.zs1", CliState()},
        {dir.path() / L"\u30BB\u30FC\u30D6.000", compressed},
        {deep / L"state.zs1", CliState()},
        {deep / L"\u30BB\u30FC\u30D6.000", compressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.file));
        WriteLong(c.file, c.bytes);
        const auto shown = RunCli({"show", Utf8(c.file), "--json"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("\"hero\": {\"level\": "), std::string::npos) << shown.out;
        const auto set = RunCli({"set", Utf8(c.file), "hero.strength=77"});
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_FALSE(SameBytes(c.bytes, ReadLong(c.file)));
        const auto again = RunCli({"show", Utf8(c.file), "--json"});
        EXPECT_NE(again.out.find("\"strength\": 77"), std::string::npos) << again.out;
        // A name it cannot find is quoted as it was given.
        const std::filesystem::path missing = c.file.parent_path() / (L"\u00DF" + c.file.filename().native());
        const auto notFound = RunCli({"show", Utf8(missing)});
        EXPECT_EQ(notFound.status, 1);
        EXPECT_NE(notFound.err.find("\"" + Utf8(missing) + "\": no such file"), std::string::npos) << notFound.err;
    }
}

// A state another program holds open: sharing nothing, it is not read;
// sharing reading, it is read and not written; sharing writing too, it is
// written in place, but a new file cannot take the place of one held so;
// sharing deletion too, a whole-file save goes through where the file
// system renames over open files. What is refused names the other
// program, and the file keeps its bytes.
TEST(CliWindows, AStateHeldByAnotherProgramIsNamedAsHeld) {
    struct Case {
        const char* what;
        DWORD share;
        bool shows;
        bool setsInPlace;
        bool setsWhole;
    };
    const Case cases[] = {
        {"shares nothing", 0, false, false, false},
        {"shares reading", FILE_SHARE_READ, true, false, false},
        {"shares reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, true, false},
        {"shares everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, true, true},
    };
    for (const Case& c : cases) {
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", written whole" : ", in place"));
            TempDir dir;
            const Bytes original = whole ? ReadAll(kFixtures / "snes9x-standalone.000") : CliState();
            const auto path = dir.Write(whole ? "game.000" : "game.zs1", original);
            const std::string file = Utf8(path);
            const bool sets = whole ? c.setsWhole && ReplacesOpenFiles(dir.path()) : c.setsInPlace;
            CliRun shown, set;
            {
                const Holder other(path, c.share);
                shown = RunCli({"show", file});
                set = RunCli({"set", file, "hero.strength=77"});
            }
            EXPECT_EQ(shown.status, c.shows ? 0 : 1) << shown.err;
            if (!c.shows) {
                EXPECT_EQ(shown.err, "vantrel-cli: another program holds \"" + file +
                                         "\". Run the command again when it has finished.\n");
            }
            EXPECT_EQ(set.status, sets ? 0 : 1) << set.err;
            if (!sets) {
                EXPECT_NE(set.err.find("another program holds \"" + file + "\"."), std::string::npos) << set.err;
                EXPECT_NE(set.err.find("Nothing was written"), std::string::npos) << set.err;
                EXPECT_TRUE(SameBytes(original, ReadAll(path)));
            }
            const auto after = RunCli({"show", file, "--json"});
            EXPECT_EQ(after.out.find("\"strength\": 77") != std::string::npos, sets) << after.out;
        }
    }
}

// A named pipe, a device and a folder are named for what they are, at
// once: the program never waits for a pipe's other end.
TEST(CliWindows, PipesDevicesAndFoldersAreNamed) {
    const std::wstring pipeName = L"\\\\.\\pipe\\vantrel-cli-test-" + std::to_wstring(::GetCurrentProcessId());
    std::vector<HANDLE> servers;  // an instance listening for each time a run opens it
    for (int k = 0; k < 8; ++k) {
        servers.push_back(::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 8,
                                             4096, 4096, 0, nullptr));
        ASSERT_NE(servers.back(), INVALID_HANDLE_VALUE);
        ::ConnectNamedPipe(servers.back(), nullptr);
    }
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.zs1");
    struct Case {
        std::string path;
        const char* kind;
    };
    for (const Case& c : {Case{Utf8(pipeName), "a pipe"}, Case{"NUL", "a device"},
                          Case{Utf8(dir.path() / "folder.zs1"), "a folder"}}) {
        for (const char* command : {"show", "set"}) {
            SCOPED_TRACE(c.path + " " + command);
            std::vector<std::string> args{command, c.path};
            if (command == std::string("set")) args.push_back("--max-money");
            const auto run = RunCli(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("\"" + c.path + "\""), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.kind), std::string::npos) << run.err;
        }
    }
    for (const HANDLE server : servers) ::CloseHandle(server);
}

}  // namespace
}  // namespace vantrel
