// Start-up of the editor against two bare Qt windows, one empty and one
// showing a label. Each program has FirstFrame.cpp linked in and ends at
// its first frame on screen; this starts them again and again, taking
// turns, on each platform asked for, and takes from every run the time
// from the spawn to the exit, the CPU time and the peak resident memory
// (wait4). Each figure is the median of the runs. The first platform is
// the one the targets apply to, against the one-label window; the empty
// window's ratios are printed for information. Linux only.
//
// Usage: startup_bench [--runs N] [--platform NAME]... EDITOR EMPTY LABEL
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
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kTimeoutMs = 30000;  // a program that never reaches its first frame is stopped after this

struct Sample {
    double milliseconds;
    double cpuMilliseconds;
    double peakMiB;
};

struct Program {
    const char* label;
    std::string path;
};

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// The environment with QT_QPA_PLATFORM set to `platform`.
std::vector<std::string> EnvironmentFor(const std::string& platform) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=" + platform);
    return env;
}

// Starts the program with its output discarded and waits for it to end.
// None, with the reason printed, when it cannot start, fails or hangs.
std::optional<Sample> RunOnce(const std::string& path, std::vector<std::string>& env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "Could not start %s: %s\n", path.c_str(), std::strerror(spawned));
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
            std::fprintf(stderr, "%s showed no frame within %d s of starting\n", path.c_str(), kTimeoutMs / 1000);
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
                  Ms(usage.ru_utime) + Ms(usage.ru_stime),
                  static_cast<double>(usage.ru_maxrss) / 1024.0};  // ru_maxrss is in KiB
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianOf(const std::vector<Sample>& samples, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& s : samples) values.push_back(s.*field);
    return Median(values);
}

double FastestOf(const std::vector<Sample>& samples) {
    double fastest = samples.front().milliseconds;
    for (const Sample& s : samples) fastest = std::min(fastest, s.milliseconds);
    return fastest;
}

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 30;
    std::vector<std::string> platforms, paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--platform" && i + 1 < argc)
            platforms.emplace_back(argv[++i]);
        else
            paths.push_back(arg);
    }
    if (paths.size() != 3) {
        std::fprintf(stderr, "Usage: %s [--runs N] [--platform NAME]... EDITOR EMPTY LABEL\n", argv[0]);
        return 2;
    }
    if (platforms.empty()) platforms.emplace_back("offscreen");
    const std::vector<Program> programs{
        {"editor", paths[0]}, {"empty Qt window", paths[1]}, {"one-label Qt window", paths[2]}};

    // samples[platform][program]
    std::vector<std::vector<std::vector<Sample>>> samples(platforms.size(),
                                                          std::vector<std::vector<Sample>>(programs.size()));
    std::vector<std::vector<std::string>> environments;
    for (const auto& platform : platforms) environments.push_back(EnvironmentFor(platform));
    // Once each first, to fill the disk cache; then turn about.
    for (int r = -1; r < runs; ++r)
        for (std::size_t f = 0; f < platforms.size(); ++f)
            for (std::size_t p = 0; p < programs.size(); ++p) {
                const auto sample = RunOnce(programs[p].path, environments[f]);
                if (!sample) return 1;
                if (r >= 0) samples[f][p].push_back(*sample);
            }

    auto ratio = [&](std::size_t f, std::size_t p, std::size_t floor, double Sample::*field) {
        return MedianOf(samples[f][p], field) / MedianOf(samples[f][floor], field);
    };
    // The targets are against the window with a label, which pays for the
    // fonts as the editor must; what fontconfig costs grows with the fonts
    // a machine has, so the empty window is for information only.
    std::printf("start-up / one-label Qt window: %.2fx (target 1.15x)\n", ratio(0, 0, 2, &Sample::milliseconds));
    std::printf("peak memory / one-label Qt window: %.2fx (target 1.1x)\n", ratio(0, 0, 2, &Sample::peakMiB));

    for (std::size_t f = 0; f < platforms.size(); ++f) {
        std::printf("\nStart-up to the first frame on screen, platform %s, %d runs each, taking turns\n",
                    platforms[f].c_str(), runs);
        std::printf("%-20s %12s %13s %12s %13s\n", "program", "median (ms)", "fastest (ms)", "CPU (ms)",
                    "peak (MiB)");
        for (std::size_t p = 0; p < programs.size(); ++p)
            std::printf("%-20s %12.1f %13.1f %12.1f %13.1f\n", programs[p].label,
                        MedianOf(samples[f][p], &Sample::milliseconds), FastestOf(samples[f][p]),
                        MedianOf(samples[f][p], &Sample::cpuMilliseconds), MedianOf(samples[f][p], &Sample::peakMiB));
        const char* name = platforms[f].c_str();
        if (f != 0) {
            std::printf("start-up / one-label Qt window, %s: %.2fx (no target)\n", name,
                        ratio(f, 0, 2, &Sample::milliseconds));
            std::printf("peak memory / one-label Qt window, %s: %.2fx (no target)\n", name,
                        ratio(f, 0, 2, &Sample::peakMiB));
        }
        std::printf("start-up / empty Qt window, %s: %.2fx (no target)\n", name, ratio(f, 0, 1, &Sample::milliseconds));
        std::printf("peak memory / empty Qt window, %s: %.2fx (no target)\n", name, ratio(f, 0, 1, &Sample::peakMiB));
    }
    return 0;
}
