// vdk test's checks on several threads give what one thread gives, entry by entry,
// in sound archives and in archives cut where state carries between entries.
// Run under ThreadSanitizer by the thread preset.
#include "parallel_verify.h"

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
Found VerifyAll(const Archive& archive, const EntryExtents& extents, const std::vector<EntryInfo>& infos,
                unsigned threads, const std::function<void(std::uint64_t, std::uint64_t)>& progress = {}) {
    Found found;
    vdk::VerifyEntries(
        archive, extents, infos, threads,
        [&](std::size_t k, std::vector<EntryProblem>& problems) {
            EXPECT_EQ(k, found.size());
            found.push_back(std::move(problems));
        },
        progress);
    return found;
}

TEST(Threads, VerifyOnSeveralThreadsIsAsOnOne) {
    const std::vector<Bytes> archives = Archives();
    for (const Bytes& bytes : archives) {
        Archive archive = Archive::Open(std::make_unique<MemoryArchiveSource>(bytes));
        EntryExtents extents(archive);
        std::vector<EntryInfo> infos;
        for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1))
            infos.push_back(archive.Entry(i));
        const Found one = VerifyAll(archive, extents, infos, 1);
        std::size_t damaged = 0;
        for (const auto& problems : one) damaged += problems.empty() ? 0 : 1;
        if (&bytes != &archives.front()) {
            EXPECT_GT(damaged, 0u);
        }
        for (unsigned threads : {2u, 4u, 7u}) {
            std::uint64_t lastBytes = 0, lastEntries = 0;
            const Found many = VerifyAll(archive, extents, infos, threads,
                                         [&](std::uint64_t b, std::uint64_t e) { lastBytes = b, lastEntries = e; });
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t k = 0; k < one.size(); ++k) {
                ASSERT_EQ(many[k].size(), one[k].size()) << threads << " threads, entry " << infos[k].Number;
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
