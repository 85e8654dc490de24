/*
 * Runs a program as a child process and hands back its exit status with the text it wrote on both
 * outputs, with one implementation for Windows and one for POSIX. RunProgram starts the child on
 * pipes, closes its own copies of the writing ends, reads both pipes to their ends and only then
 * collects the status; any other order could hang. StartedCli instead leaves the child running
 * with its outputs thrown away, until Wait or the destructor collects it. Strings are UTF-8 at
 * this interface, and the Windows side turns them into UTF-16.
 */
#include "RunCli.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwctype>
#include <filesystem>
#include <map>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantrel::testing {

#if defined(_WIN32)
namespace {

std::wstring Wide(const std::string& text) {
    // MultiByteToWideChar fails for a length of 0, so an empty argument would otherwise be
    // reported as not UTF-8.
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    if (size <= 0) throw std::runtime_error("not UTF-8: " + text);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument as CommandLineToArgvW and the C runtime read it back: in
// quotes when it is empty or holds a blank or a quote, each quote in it
// after a backslash, and the backslashes right before a quote or the
// closing one doubled. Other backslashes are taken as they are.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // For a\\"b the two backslashes counted become 2 * 2 + 1 = 5 before the quote, which read
        // back as two backslashes and a plain quote. Before any other character they are written
        // as counted.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// The program's path, whole and with the system's separators: a test
// names it as CMake does, "/work/.../vantrel-cli.exe", which Wine finds on
// the current drive.
std::filesystem::path ProgramPath(const std::string& program) {
    return std::filesystem::absolute(std::filesystem::path(Wide(program))).make_preferred();
}

std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::wstring line = L"\"" + program.native() + L"\"";  // argv[0] takes no backslash escapes
    for (const std::string& arg : args) line += L" " + Quoted(Wide(arg));
    return line;
}

// The test's environment with `changes` over it, as CreateProcessW takes
// it: NAME=VALUE strings, sorted by name without regard to case, after a
// null each, and a null at the end.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
    // Windows takes Path and PATH for one variable. In this order they are one key, so a change
    // replaces the inherited value instead of adding a second entry.
    struct NoCase {
        bool operator()(const std::wstring& a, const std::wstring& b) const {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
                return std::towupper(x) < std::towupper(y);
            });
        }
    };
    std::map<std::wstring, std::wstring, NoCase> variables;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
            const std::wstring text = entry;
            const std::size_t equals = text.find(L'=', 1);  // "=C:=C:\..." keeps its leading '='
            if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        ::FreeEnvironmentStringsW(block);
    }
    // Later assignments win: the inherited value gives way to the test's state folder, and that to
    // a LOCALAPPDATA in changes.
    if (const std::filesystem::path state = TestStateHome(); !state.empty()) variables[L"LOCALAPPDATA"] = state.native();
    for (const auto& [name, value] : changes) variables[Wide(name)] = Wide(value);
    std::wstring out;
    for (const auto& [name, value] : variables) out += name + L"=" + value + L'\0';
    return out + L'\0';
}

// A handle the program inherits: the reading end of NUL, or its writing end.
HANDLE Null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE null = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open NUL");
    return null;
}

// A pipe whose writing end the program inherits.
std::pair<HANDLE, HANDLE> Pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    // CreatePipe makes both ends inheritable, so this takes the reading end back. A child that
    // held it would keep its own pipe open, and its writes to an Unread output would not fail.
    if (!::CreatePipe(&read, &write, &inherit, 0) || !::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0))
        throw std::runtime_error("CreatePipe failed");
    return {read, write};
}

// Takes over the handle and closes it. ReadFile fails once the last writing end is closed, which
// ends the loop, so the caller must have closed its own copy of that end.
void ReadToEnd(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
    ::CloseHandle(pipe);
}

// Drops a carriage return only right before a line feed; one that stands alone or ends the text is
// kept.
std::string PosixLineEnds(std::string text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) out.push_back(text[k]);
    return out;
}

// The process, started with these standard handles; the test's process
// runs one program at a time, so the handles it inherits are these alone.
HANDLE Start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& environment, HANDLE in, HANDLE out, HANDLE err) {
    const std::filesystem::path path = ProgramPath(program);
    std::wstring line = CommandLine(path, args);
    std::wstring block = EnvironmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets line's own buffer.
    // CREATE_UNICODE_ENVIRONMENT tells it that the block is UTF-16; without it the block would be
    // read as ANSI text.
    if (!::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                          block.data(), nullptr, &startup, &started))
        throw std::runtime_error("CreateProcessW failed for " + program + ": error " + std::to_string(::GetLastError()));
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

// Waits without a time limit and closes the handle, so it can be called only once for a process.
int ExitStatus(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    const bool got = ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    // An exception that ended it (0xC0000005 and the like) is no exit.
    return got && (code & 0xC0000000u) != 0xC0000000u ? static_cast<int>(code) : -1;
}

}  // namespace

CliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    // Options that cannot be honoured here are refused, since a test that ran without them would
    // prove nothing.
    if (options.as != As::Caller || options.fileSizeLimit || options.output == RunOptions::Output::Full)
        throw std::invalid_argument("RunProgram: other users, file-size limits and /dev/full are POSIX only");
    const HANDLE in = Null(GENERIC_READ);
    const auto [outRead, outWrite] = Pipe();
    const auto [errRead, errWrite] = Pipe();
    // With Closed the child gets no standard output, but the pipe still exists. Its writing end is
    // closed below, so reading ends at once and run.out stays empty.
    HANDLE out = outWrite;
    if (options.output == RunOptions::Output::Closed) out = nullptr;
    if (options.output == RunOptions::Output::Unread) ::CloseHandle(outRead);
    const HANDLE process = Start(program, args, options.environment, in, out, errWrite);
    ::CloseHandle(in), ::CloseHandle(outWrite), ::CloseHandle(errWrite);
    CliRun run;
    // Both pipes are read at the same time. Read in turn, a child that filled the error pipe would
    // wait for a reader while this side waited for the end of its output.
    std::thread errors([&, errRead = errRead] { ReadToEnd(errRead, run.err); });
    if (options.output != RunOptions::Output::Unread) ReadToEnd(outRead, run.out);
    errors.join();
    run.status = ExitStatus(process);
    if (!options.keepLineEnds) run.out = PosixLineEnds(run.out), run.err = PosixLineEnds(run.err);
    return run;
}

struct StartedCli::Process {
    HANDLE handle = nullptr;
};

StartedCli::StartedCli(const std::vector<std::string>& args) : process_(std::make_unique<Process>()) {
    const HANDLE in = Null(GENERIC_READ), out = Null(GENERIC_WRITE);
    process_->handle = Start(VANTREL_CLI, args, {}, in, out, out);
    ::CloseHandle(in), ::CloseHandle(out);
}

int StartedCli::Wait() {
    const HANDLE process = process_->handle;
    // Cleared first because ExitStatus closes the handle: a second Wait, or the destructor after
    // one, returns -1 at once.
    process_->handle = nullptr;
    return process ? ExitStatus(process) : -1;
}

#else
namespace {

// Reads both pipes to their ends, whichever fills first.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> into{&out, &err};
    int open = 2;
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) throw std::runtime_error("poll failed");
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // poll reports a closed writing end in revents although only POLLIN was asked for; the
            // read below then returns 0 and the pipe is closed.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll passes over negative descriptors, so an ended pipe can keep its place in
                // the array.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// A child ended by a signal gives -1. One whose setup or execv failed gives 127, from the _exit
// calls after fork.
int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    if (options.output == RunOptions::Output::Unread)
        throw std::invalid_argument("RunProgram: an unread pipe ends a POSIX program with SIGPIPE");
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
        if (options.output == RunOptions::Output::Closed) close(STDOUT_FILENO);
        if (options.output == RunOptions::Output::Full) {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(127);
            close(full);
        }
        for (const auto& [name, value] : options.environment)
            if (setenv(name.c_str(), value.c_str(), 1) != 0) _exit(127);
        // The group goes first: once setuid has given up root, setgid would be refused. A caller
        // that is not root stays as it is.
        if (options.as == As::Unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
        if (options.fileSizeLimit) {
            const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the unflushed output
        // that this copy of the test process inherited, which exit would run and print a second
        // time.
        _exit(127);
    }
    // While this process held the writing ends, the pipes would never end and Drain would not
    // return.
    close(outPipe[1]);
    close(errPipe[1]);
    CliRun run;
    // Reading comes before waiting, because a child blocked on a full pipe does not exit.
    Drain(outPipe[0], errPipe[0], run.out, run.err);
    run.status = ExitStatus(child);
    return run;
}

struct StartedCli::Process {
    pid_t pid = -1;
};

// The child keeps the test's standard input here, where the Windows side gives it NUL.
StartedCli::StartedCli(const std::vector<std::string>& args) : process_(std::make_unique<Process>()) {
    process_->pid = fork();
    if (process_->pid < 0) throw std::runtime_error("fork failed");
    if (process_->pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(VANTREL_CLI)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VANTREL_CLI, argv.data());
        _exit(127);
    }
}

int StartedCli::Wait() {
    const pid_t pid = process_->pid;
    // Forgotten before the wait: once the child is collected, the system may give its number to
    // another process.
    process_->pid = -1;
    return pid > 0 ? ExitStatus(pid) : -1;
}
#endif

// Collects a child that was not waited for, so it does not outlive this object; this blocks until
// the child has ended.
StartedCli::~StartedCli() { Wait(); }

// From a plain std::string, path would read the bytes in the system's narrow encoding, which on
// Windows need not be UTF-8; char8_t settles it.
std::filesystem::path Path(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path TestStateHome() {
#if defined(_WIN32)
    const wchar_t* state = _wgetenv(L"XDG_STATE_HOME");
    // An unset or empty variable gives an empty path, and EnvironmentBlock then leaves
    // LOCALAPPDATA as it was inherited.
    return state && *state ? std::filesystem::absolute(state).make_preferred() : std::filesystem::path();
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    return state ? state : "";
#endif
}

CliRun RunCli(const std::vector<std::string>& args, const RunOptions& options) {
    return RunProgram(VANTREL_CLI, args, options);
}

}  // namespace vantrel::testing
