// vantrel-cli set beside other writers: two runs at once both land, one
// after the other, and a lock held elsewhere is waited for by the system
// layer's clock, never by the test's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "CallsInPlace.h"
#include "CliState.h"
#include "Commands.h"
#include "FileAccess.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

pid_t StartCli(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(VANTREL_CLI)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VANTREL_CLI, argv.data());
        _exit(127);
    }
    return child;
}

int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliLock, TwoSetsAtOnceBothLandInTurn) {
    // Each round starts two runs together on one file, each with a value
    // of its own; both succeed, and the file holds both values.
    TempDir dir;
    const auto file = dir.Write("game.zs1", CliState()).string();
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const std::string hero = std::to_string(10 + round), girl = std::to_string(40 + round);
        const pid_t a = StartCli({"set", file, "hero.strength=" + hero});
        const pid_t b = StartCli({"set", file, "girl.strength=" + girl});
        ASSERT_EQ(ExitStatus(a), 0);
        ASSERT_EQ(ExitStatus(b), 0);
        const Bytes now = ReadAll(file);
        ASSERT_EQ(now[kHero + kStrength], 10 + round);
        ASSERT_EQ(now[kGirl + kStrength], 40 + round);
    }
}

// A lock that is never free, and a clock that moves only when the layer
// pauses.
std::chrono::steady_clock::time_point fakeNow;
std::chrono::steady_clock::time_point FakeNow() { return fakeNow; }
void FakePause(std::chrono::milliseconds wait) { fakeNow += wait; }

TEST(CliLock, ALockedFileIsWaitedForThenLeftAlone) {
    TempDir dir;
    const auto file = dir.Write("game.zs1", CliState()).string();
    const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The layer's own wait for the lock, on the fake clock.
    const CallsInPlace calls([](sys::Calls& c) {
        c.now = FakeNow;
        c.pause = FakePause;
        c.lockWait = sys::SystemCalls().lockWait;
    });

    std::ostringstream out, err;
    const std::vector<std::string> args{"set", file, "--max-money"};
    const int status = cli::Run(args, out, err);
    close(held);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("another program is writing"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("game.zs1"), std::string::npos) << err.str();
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

}  // namespace
}  // namespace vantrel
