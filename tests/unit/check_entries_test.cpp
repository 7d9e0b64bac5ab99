// The checks on several threads give what one thread gives, entry by entry, in
// sound archives and in archives cut where state carries between entries; a reader
// that a failed read left is as sound as a new one. Run under ThreadSanitizer by
// the thread preset.
#include "quarrow/check.h"

#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "session.h"
#include "support/archive_builder.h"
#include "support/archive_bytes.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

std::vector<Bytes> Archives() {
    std::vector<PcEntry> entries;
    for (int i = 0; i < 30; ++i)
        entries.push_back(i % 3 == 0 ? PcEntry::Stored(NoiseData(3000 + 97 * i, i))
                                     : PcEntry::Compressed(TextLikeData(6000 + 131 * i, i)));
    Bytes sound = BuildPcArchive(Edition::EditionPcRetail, entries);
    std::vector<Bytes> archives = {sound};
    // Cut inside entry data at several places: the last entries run out, and the
    // decode cells and the piece buffer carry into them.
    for (std::size_t cut : {sound.size() / 2, sound.size() * 3 / 4, sound.size() - 5}) {
        Bytes damaged(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(cut));
        archives.push_back(damaged);
    }
    return archives;
}

using Found = std::vector<std::vector<EntryProblem>>;

// The problems of each entry in the order they are handed over.
Found CheckAll(OpenedArchive& archive, const std::vector<ListedEntry>& entries, unsigned threads,
               const std::function<void(std::uint64_t, std::uint64_t)>& progress = {}) {
    Found found;
    CheckEntries(
        archive, entries, threads, CheckNaming::Include,
        [&](std::size_t k, std::vector<EntryProblem>& problems) {
            EXPECT_EQ(k, found.size());
            found.push_back(std::move(problems));
        },
        progress);
    return found;
}

TEST(Threads, ChecksOnSeveralThreadsAreAsOnOne) {
    const std::vector<Bytes> archives = Archives();
    for (const Bytes& bytes : archives) {
        OpenedArchive archive(std::make_unique<MemoryArchiveSource>(bytes), "in.vdk", {NamesFrom::None, {}, {}, {}});
        const std::vector<ListedEntry>& infos = archive.Entries();
        const Found one = CheckAll(archive, infos, 1);
        std::size_t damaged = 0;
        for (const auto& problems : one) damaged += problems.empty() ? 0 : 1;
        if (&bytes != &archives.front()) {
            EXPECT_GT(damaged, 0u);
        }
        for (unsigned threads : {2u, 4u, 7u}) {
            std::uint64_t lastBytes = 0, lastEntries = 0;
            const Found many = CheckAll(archive, infos, threads,
                                        [&](std::uint64_t b, std::uint64_t e) { lastBytes = b, lastEntries = e; });
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t k = 0; k < one.size(); ++k) {
                ASSERT_EQ(many[k].size(), one[k].size()) << threads << " threads, entry " << infos[k].Info.Number;
                for (std::size_t p = 0; p < one[k].size(); ++p) {
                    EXPECT_EQ(many[k][p].Kind, one[k][p].Kind);
                    EXPECT_EQ(many[k][p].Detail, one[k][p].Detail);
                }
            }
            EXPECT_EQ(lastEntries, infos.size());
            EXPECT_GT(lastBytes, 0u);
        }
    }
}

// A sink that fails half-way through a stored entry that runs past the archive's
// end: the reader, given back to the pool, then reads every entry as a new one does.
// A sink that fails half-way through an entry: the reader, given back to the pool,
// then reads every entry as a new one does, in archives cut where state carries.
TEST(Threads, AReaderIsSoundAfterAReadThatFailed) {
    // Stored entries, the last cut by the archive's end: its missing bytes come from
    // the piece buffer, which a copy that failed half-way leaves half-way.
    std::vector<PcEntry> stored;
    for (int i = 0; i < 4; ++i) stored.push_back(PcEntry::Stored(NoiseData(10000 + 5000 * i, 40 + i)));
    Bytes storedCut = BuildPcArchive(Edition::EditionPcRetail, stored);
    storedCut.resize(storedCut.size() - 20000);
    struct FailsAfter : ByteSink {
        std::uint64_t left;
        explicit FailsAfter(std::uint64_t n) : left(n) {}
        void Write(const std::uint8_t*, std::size_t n) override {
            if (n > left) throw EWriteError("full");
            left -= n;
        }
    };
    for (const Bytes& cut : {storedCut, Archives()[1], Archives()[2]}) {
        OpenedArchive archive(std::make_unique<MemoryArchiveSource>(cut), "in.vdk", {NamesFrom::None, {}, {}, {}});
        const std::vector<ListedEntry>& entries = archive.Entries();
        for (const ListedEntry& entry : entries) {
            EntryReader fresh(archive.Archive());
            MemorySink expected;
            fresh.Read(entry.Info.Number, expected);
            EntryReader used(archive.Archive());
            for (const ListedEntry& other : entries) {
                FailsAfter failing(other.Info.Size / 3 + 4096);
                try {
                    used.Read(other.Info.Number, failing);
                } catch (const EWriteError&) {}
                MemorySink got;
                used.Read(entry.Info.Number, got);
                ASSERT_EQ(got.Bytes(), expected.Bytes())
                    << "entry " << entry.Info.Number << " after entry " << other.Info.Number;
            }
        }
    }
}

// Extract's writers ask the session for the extents from several threads at once,
// and the first to ask makes them (a fuzzer once caught two threads making them).
TEST(Threads, TheSessionsExtentsAreMadeOnceWhenThreadsAskAtOnce) {
    TempFolder folder;
    folder.Write("in.vdk", ToString(Archives().front()));
    vdk::CommonOptions common;
    common.archive = (folder / "in.vdk").string();
    common.quiet = true;
    vdk::Output output{true};
    vdk::Session session(common, output);
    constexpr int kThreads = 4;
    std::latch start(kThreads);
    std::vector<const EntryExtents*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            seen[t] = &session.Extents();
        });
    for (std::thread& thread : threads) thread.join();
    for (const EntryExtents* extents : seen) EXPECT_EQ(extents, seen.front());
    EXPECT_NE(seen.front()->End(0), 0u);
}

}  // namespace
}  // namespace quarrow::testing
