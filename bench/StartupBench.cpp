// Start-up of the editor against a bare Qt program: each is started again
// and again with VANTREL_EXIT_WHEN_SHOWN=1, so that it quits right after
// its window is shown and the event loop has run once. The time from the
// spawn to the exit, and the child's peak resident memory, are taken as
// the median of the runs; the two programs take turns. POSIX (Linux) only.
//
// Usage: startup_bench [--runs N] EDITOR BARE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kTimeoutMs = 30000;  // a program that never quits is stopped after this

struct Sample {
    double milliseconds;
    double peakMiB;
};

struct Program {
    std::string path;
    std::string label;
    std::vector<Sample> samples;
};

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts the program with its output discarded and waits for it to quit.
// None, with the reason printed, when it cannot start, fails or hangs.
std::optional<Sample> RunOnce(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};

    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "Could not start %s: error %d\n", path.c_str(), spawned);
        return std::nullopt;
    }

    // Wait with a time limit where pidfd is there; a plain wait otherwise.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd watch{pidfd, POLLIN, 0};
        const int ready = poll(&watch, 1, kTimeoutMs);
        close(pidfd);
        if (ready == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            std::fprintf(stderr, "%s did not quit within %d s of starting: does it honour VANTREL_EXIT_WHEN_SHOWN?\n",
                         path.c_str(), kTimeoutMs / 1000);
            return std::nullopt;
        }
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", path.c_str(), status);
        return std::nullopt;
    }
    return Sample{std::chrono::duration<double, std::milli>(end - start).count(),
                  static_cast<double>(usage.ru_maxrss) / 1024.0};  // ru_maxrss is in KiB
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianOf(const Program& p, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& s : p.samples) values.push_back(s.*field);
    return Median(values);
}

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 20;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            paths.push_back(arg);
    }
    if (paths.size() != 2 && paths.size() != 3) {
        std::fprintf(stderr, "Usage: %s [--runs N] EDITOR BARE [BARE_WITH_TEXT]\n", argv[0]);
        return 2;
    }
    setenv("VANTREL_EXIT_WHEN_SHOWN", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the caller chose a platform

    std::vector<Program> programs;
    for (const auto& path : paths) programs.push_back({path, BaseName(path), {}});
    for (auto& p : programs)  // once each first, to fill the disk cache
        if (!RunOnce(p.path)) return 1;
    for (int r = 0; r < runs; ++r)
        for (auto& p : programs) {
            const auto sample = RunOnce(p.path);
            if (!sample) return 1;
            p.samples.push_back(*sample);
        }

    std::printf("Start-up to the first window shown, %d runs each, platform %s\n", runs, std::getenv("QT_QPA_PLATFORM"));
    std::printf("%-18s %14s %14s %18s\n", "program", "median (ms)", "fastest (ms)", "peak memory (MiB)");
    for (const auto& p : programs) {
        std::vector<double> times;
        for (const Sample& s : p.samples) times.push_back(s.milliseconds);
        std::printf("%-18s %14.1f %14.1f %18.1f\n", p.label.c_str(), MedianOf(p, &Sample::milliseconds),
                    *std::min_element(times.begin(), times.end()), MedianOf(p, &Sample::peakMiB));
    }
    std::printf("\nstart-up / bare Qt: %.2fx (target 1.5x)\n",
                MedianOf(programs[0], &Sample::milliseconds) / MedianOf(programs[1], &Sample::milliseconds));
    std::printf("peak memory / bare Qt: %.2fx (target 1.3x)\n",
                MedianOf(programs[0], &Sample::peakMiB) / MedianOf(programs[1], &Sample::peakMiB));
    if (programs.size() == 3)
        std::printf("start-up / bare Qt window with one line of text: %.2fx (no target)\n",
                    MedianOf(programs[0], &Sample::milliseconds) / MedianOf(programs[2], &Sample::milliseconds));
    return 0;
}
