// --slot on an archive of bsnes slots: one of two made from the committed
// archive of one. Without --slot such a file is refused with its slots
// listed; with it, each command reads or writes that slot alone.
#include <gtest/gtest.h>

#include "RunCli.h"
#include "SlotArchive.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

class CliSlot : public ::testing::Test {
protected:
    void SetUp() override {
        archive_ = WriteTwoSlotArchive(dir_.path() / "game.bsz").string();
        original_ = ReadAll(archive_);
    }
    TempDir dir_;
    std::string archive_;
    Bytes original_;
};

// Every command refuses, lists the slots one per line and says how to
// choose; set writes nothing.
TEST_F(CliSlot, WithoutSlotTheCommandsListTheSlotsAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    for (const Case& c : {Case{{"show", archive_}, 1}, Case{{"show", archive_, "--json"}, 1},
                          Case{{"set", archive_, "hero.level=50"}, 1},
                          Case{{"set", archive_, "hero.level=50", "--dry-run"}, 1},
                          Case{{"diff", archive_, archive_}, 2}}) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("game.bsz\" holds 2 save states"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(":\n  " + kFirstSlot + "\n  " + kSecondSlot + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--slot NAME, as in --slot '" + kFirstSlot + "'."), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Nothing was written") != std::string::npos, c.args[0] == "set" && c.args.size() == 3)
            << run.err;
    }
    EXPECT_TRUE(SameBytes(original_, ReadAll(archive_)));
}

// set --slot writes into that slot only; show and diff then read each
// slot by its name, and show names the slot it read.
TEST_F(CliSlot, SetWritesOnlyTheSlotNamed) {
    const Bytes first = ZipEntry(archive_, kFirstSlot);
    const auto set = RunCli({"set", archive_, "--slot", kSecondSlot, "hero.level=50"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(SameBytes(first, ZipEntry(archive_, kFirstSlot)));
    EXPECT_FALSE(SameBytes(first, ZipEntry(archive_, kSecondSlot)));

    const auto second = RunCli({"show", archive_, "--slot=" + kSecondSlot});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.rfind("format: bsnes slots archive > bsnes slot > bsnes 115\nslot: " + kSecondSlot + "\n\n", 0),
              0u)
        << second.out;
    EXPECT_NE(second.out.find("\nlevel             50 "), std::string::npos) << second.out;
    const auto json = RunCli({"show", "--slot", kFirstSlot, archive_, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"format\": \"bsz/bst/bsnes115\", \"slot\": \"" + kFirstSlot +
                                 "\", \"hero\": {\"level\": 15, ",
                             0),
              0u)
        << json.out;

    // One --slot for both files, or A's and then B's.
    const auto same = RunCli({"diff", archive_, archive_, "--slot", kFirstSlot});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const auto differ = RunCli({"diff", archive_, archive_, "--slot", kFirstSlot, "--slot", kSecondSlot});
    EXPECT_EQ(differ.status, 1) << differ.err;
    EXPECT_EQ(differ.out, "hero.level: 15 -> 50\n");
}

// A slot the archive lacks, and --slot for a file that has no slots, are
// refused with what the file holds; a --slot given wrongly is a usage error.
TEST_F(CliSlot, WrongSlotIsRefused) {
    const Bytes plainBytes = ReadAll(std::filesystem::path(VANTREL_FIXTURES) / "zsnes-layout-built.zst");
    const std::string plain = dir_.Write("plain.zst", plainBytes).string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of it
    };
    for (const Case& c :
         {Case{{"show", archive_, "--slot", "Quick/Slot 9.bst"}, 1,
               "game.bsz\" has no slot \"Quick/Slot 9.bst\"; it holds:\n  " + kFirstSlot + "\n  " + kSecondSlot +
                   "\nName one of these with --slot NAME."},
          Case{{"set", archive_, "--slot", "slot 1.bst", "hero.level=50"}, 1,
               "has no slot \"slot 1.bst\"; it holds:\n  " + kFirstSlot + "\n  " + kSecondSlot +
                   "\nNothing was written. Name one"},
          Case{{"set", plain, "--slot", kFirstSlot, "hero.level=50"}, 1,
               "plain.zst\" holds no slots, so --slot \"" + kFirstSlot +
                   "\" names nothing in it. Nothing was written. Run the command again without --slot."},
          Case{{"diff", archive_, plain, "--slot", kFirstSlot}, 2, "plain.zst\" holds no slots"},
          Case{{"show", archive_, "--slot", kFirstSlot, "--slot", kSecondSlot}, 2, "show takes one --slot"},
          Case{{"set", archive_, "--slot=", "hero.level=50"}, 2, "the name after --slot is empty"},
          Case{{"set", archive_, "hero.level=50", "--slot"}, 2, "--slot needs the name of a slot"},
          Case{{"diff", archive_, archive_, "--slot", "a", "--slot", "b", "--slot", "c"}, 2,
               "diff takes --slot at most twice"},
          Case{{"formats", "--slot", kFirstSlot}, 2, "formats takes no option"}}) {
        SCOPED_TRACE(c.err);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_TRUE(SameBytes(original_, ReadAll(archive_)));
    EXPECT_TRUE(SameBytes(plainBytes, ReadAll(plain)));
}

}  // namespace
}  // namespace vantrel
