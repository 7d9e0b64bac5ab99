/*
 * Spreads Verify over worker threads and hands each entry's problems to the caller in order, while
 * an atomic byte count shared by the workers feeds the progress reports.
 */
#include "parallel_verify.h"

#include <atomic>

#include "shared_count_sink.h"
#include "thread_readers.h"

namespace quarrow::vdk {

void VerifyEntries(const Archive& archive, const EntryExtents& extents, const std::vector<EntryInfo>& entries,
                   unsigned threads, const std::function<void(std::size_t k, std::vector<EntryProblem>& problems)>& use,
                   const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress) {
    ThreadReaders readers(archive);
    std::atomic<std::uint64_t> bytes{0};
    // Not atomic: it is changed and read only on the calling thread.
    std::uint64_t done = 0;
    auto report = [&] {
        if (progress) progress(bytes.load(), done);
    };
    // Entries are handed out one by one, so that a long one holds up no other.
    InOrder<std::vector<EntryProblem>>(
        entries.size(), threads, 2 * std::size_t{threads},
        [&](std::size_t k) {
            // Adds to the shared count during the check, so progress moves within a long entry
            // too.
            SharedCountSink counted(bytes);
            return readers.ForThisThread().Verify(entries[k], extents, &counted);
        },
        [&](std::size_t k, std::vector<EntryProblem>& problems) {
            ++done;
            use(k, problems);
        },
        report);
    // Gives the final totals, which the timed reports may have missed.
    report();
}

}  // namespace quarrow::vdk
