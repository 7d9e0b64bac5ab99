// Work on several threads used in order, and packing on several threads: the same
// results, the same failure, and bounded work ahead. Run under ThreadSanitizer by
// the thread preset.
#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

#include "quarrow/failure.h"
#include "quarrow/ordered_work.h"
#include "quarrow/pack.h"
#include "support/sample_data.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

// Squares 50 numbers while three shared counters track how far work runs ahead of use. The
// counters are atomic because the work callback may run on several threads at once.
TEST(Threads, ResultsAreUsedInOrderWithBoundedWorkAhead) {
    for (unsigned threads : {1u, 2u, 4u, 7u}) {
        for (std::size_t ahead : {1u, 3u}) {
            std::atomic<std::size_t> started{0};
            std::atomic<std::size_t> worstAhead{0};
            std::atomic<std::size_t> used{0};
            std::vector<std::size_t> order;
            InOrder<std::size_t>(
                50, threads, ahead,
                [&](std::size_t i) {
                    // Work starts at most `ahead` past the result in use.
                    std::size_t past = ++started - used;
                    std::size_t seen = worstAhead.load();
                    // Keeps the maximum without a lock: a failed exchange reloads `seen` with the
                    // current value, so the loop ends once this thread has stored its count or
                    // another has stored one at least as large.
                    while (past > seen && !worstAhead.compare_exchange_weak(seen, past)) {}
                    return i * i;
                },
                [&](std::size_t i, std::size_t& square) {
                    EXPECT_EQ(square, i * i);
                    order.push_back(i);
                    // Set last, so an item still being used counts as ahead.
                    used = i + 1;
                });
            ASSERT_EQ(order.size(), 50u) << threads;
            for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
            if (threads > 1) {
                // The extra one is the item next in use: with `ahead` 3 and nothing used yet,
                // items 0 to 3 may have started, which makes 4.
                EXPECT_LE(worstAhead.load(), ahead + 1) << threads << " threads";
            }
        }
    }
}

TEST(Threads, TheFirstFailureInOrderIsRaisedAfterEveryEarlierResult) {
    for (unsigned threads : {1u, 2u, 4u, 7u}) {
        std::vector<std::size_t> used;
        try {
            InOrder<int>(
                40, threads, 4,
                [](std::size_t i) -> int {
                    // Item 17 lies 8 past item 9, beyond the 4 allowed ahead, so its error must
                    // not surface in place of item 9's.
                    if (i == 9 || i == 17) throw std::runtime_error("work " + std::to_string(i));
                    return static_cast<int>(i);
                },
                [&](std::size_t i, int&) { used.push_back(i); });
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "work 9");
        }
        // Items 0 to 8 come before the failing one, and each must still be handed over.
        EXPECT_EQ(used.size(), 9u) << threads;

        // A failure while using a result ends the run there.
        std::size_t calls = 0;
        EXPECT_THROW(InOrder<int>(
                         1000, threads, 4, [](std::size_t) { return 0; },
                         [&](std::size_t i, int&) {
                             // Counted before the throw, so items 0 to 5 make 6 calls; a seventh
                             // would mean that results were still used after the failure.
                             ++calls;
                             if (i == 5) throw std::runtime_error("use");
                         }),
                     std::runtime_error);
        EXPECT_EQ(calls, 6u);
    }
}

// Files of every kind the encoder meets, some absent, and one that cannot be read.
TEST(Threads, PackingOnSeveralThreadsWritesTheSameArchive) {
    TempFolder folder;
    PackPlan plan;
    for (int i = 0; i < 24; ++i) {
        std::vector<std::uint8_t> data = i % 3 == 0   ? NoiseData(2000 + 300 * i, i)
                                         : i % 3 == 1 ? TextLikeData(5000 + 700 * i, i)
                                                      : BinaryLikeData(3000 + 500 * i, i);
        std::string name = "in/" + std::to_string(i) + ".dat";
        // Entries 5, 12 and 19 are marked absent, one from each kind of data. Their files are
        // written all the same, and the summary below still counts all 24 entries.
        plan.Entries.push_back({i % 7 != 5, folder.Write(name, std::string(data.begin(), data.end())).string()});
    }
    for (auto edition : {Edition::EditionPcRetail, Edition::EditionMacShareware}) {
        for (auto level : {CompressionLevel::Fast, CompressionLevel::Best}) {
            std::string expected;
            for (unsigned threads : {1u, 2u, 4u, 7u}) {
                PackOptions options;
                options.Edition = edition;
                options.Compress = edition != Edition::EditionMacShareware;
                options.Level = level;
                options.Threads = threads;
                options.OutputPath = (folder / "out.vdk").string();
                PackSummary summary = WriteArchive(options, plan);
                EXPECT_EQ(summary.Entries, 24u);
                std::string bytes = ReadFileBytes(folder / "out.vdk");
                // The single-threaded run has to come first in the list: its bytes are the
                // reference for the other counts. Every run writes to the same path, so the bytes
                // are read before the next one starts.
                if (threads == 1) expected = bytes;
                else EXPECT_TRUE(bytes == expected) << threads << " threads";
            }
        }
    }

    // The same failure for any number of threads: that of the first entry in order,
    // and no archive.
    PackPlan broken = plan;
    // 6 and 20 both leave 6 when divided by 7, so both entries are marked present and need their
    // source files. Changing a copy leaves the working plan as it was.
    broken.Entries[6].Source = (folder / "in/gone.dat").string();
    broken.Entries[20].Source = (folder / "in/also-gone.dat").string();
    // The successful runs above left an archive at this path; unless it goes first, the check at
    // the end of each round would find that one.
    std::filesystem::remove(folder / "out.vdk");
    for (unsigned threads : {1u, 2u, 4u, 7u}) {
        PackOptions options;
        options.Threads = threads;
        options.OutputPath = (folder / "out.vdk").string();
        try {
            WriteArchive(options, broken);
            ADD_FAILURE() << "packed a missing file";
        } catch (const EFOpenError& failure) {
            EXPECT_NE(std::string(failure.what()).find("gone.dat"), std::string::npos) << failure.what();
            // "gone.dat" is also the end of "also-gone.dat", so the check above would accept
            // either entry's failure; this one rules out entry 20.
            EXPECT_EQ(std::string(failure.what()).find("also-gone"), std::string::npos) << failure.what();
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "out.vdk"));
    }
}

}  // namespace
}  // namespace quarrow::testing
