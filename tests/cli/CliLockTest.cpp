// vantrel-cli set beside other writers: two runs at once both land, one
// after the other, and a lock held elsewhere is waited for by the system
// layer's clock, never by the test's.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <sstream>

#include "CallsInPlace.h"
#include "CliState.h"
#include "Commands.h"
#include "FileAccess.h"
#include "RunCli.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

TEST(CliLock, TwoSetsAtOnceBothLandInTurn) {
    // Each round starts two runs together on one file, each with a value
    // of its own; both succeed, and the file holds both values.
    TempDir dir;
    const auto file = dir.Write("game.zs1", CliState()).string();
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const std::string hero = std::to_string(10 + round), girl = std::to_string(40 + round);
        StartedCli a({"set", file, "hero.strength=" + hero});
        StartedCli b({"set", file, "girl.strength=" + girl});
        ASSERT_EQ(a.Wait(), 0);
        ASSERT_EQ(b.Wait(), 0);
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
#if defined(_WIN32)
    // Another Vantrel's lock, as the layer takes it on Windows.
    sys::File other;
    ASSERT_FALSE(sys::File::Open(file, sys::Access::Read, other));
    bool held = false;
    ASSERT_FALSE(other.TryLock(sys::LockKind::Exclusive, held));
    ASSERT_TRUE(held);
#else
    const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
#endif
    // The layer's own wait for the lock, on the fake clock.
    const CallsInPlace calls([](sys::Calls& c) {
        c.now = FakeNow;
        c.pause = FakePause;
        c.lockWait = sys::SystemCalls().lockWait;
    });

    std::ostringstream out, err;
    const std::vector<std::string> args{"set", file, "--max-money"};
    const int status = cli::Run(args, out, err);
#if defined(_WIN32)
    other.Close();
#else
    close(held);
#endif
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("another program is writing"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("game.zs1"), std::string::npos) << err.str();
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

}  // namespace
}  // namespace vantrel
