/*
 * Checks an archive's entries on several threads and gathers the problems found for each. Worker
 * callbacks borrow a reader per run of entries and fill a list of problems per entry; a second
 * callback then passes these lists to the caller one entry at a time. The workers share only an
 * atomic byte count.
 */
#include "quarrow/check.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "io/shared_count_sink.h"
#include "quarrow/ordered_work.h"
#include "quarrow/wording.h"

namespace quarrow {

std::vector<EntryProblem> CheckEntry(EntryReader& reader, const ListedEntry& entry, const EntryExtents& extents,
                                     ByteSink* sink) {
    std::vector<EntryProblem> problems = NamingProblems(entry);
    // Naming problems stay ahead of those found by reading the data.
    for (EntryProblem& problem : reader.ReadAndCheck(entry.Info, extents, sink)) problems.push_back(std::move(problem));
    return problems;
}

std::vector<EntryProblem> ArchiveProblems(const Archive& archive) {
    // A head ending exactly at the archive's end is sound: 48 of 48 bytes passes, 48 of 47 is a
    // problem.
    if (archive.HeadEnd() <= archive.Size()) return {};
    return {{"table", "its head claims " + Counted(archive.EntryCount(), "entry", "entries") +
                          ", a table that ends at byte " + std::to_string(archive.HeadEnd()) +
                          ", but the file has only " + Counted(archive.Size(), "byte", "bytes")}};
}

void CheckEntries(OpenedArchive& archive, const std::vector<ListedEntry>& entries, unsigned threads, CheckNaming naming,
                  const std::function<void(std::size_t k, std::vector<EntryProblem>& problems)>& use,
                  const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress) {
    const EntryExtents& extents = archive.Extents();
    std::atomic<std::uint64_t> bytes{0};
    // Not atomic, so the use callback and the report must never overlap.
    std::uint64_t done = 0;
    auto report = [&] {
        if (progress) progress(bytes.load(), done);
    };
    // Entries are handed out in runs of about a mebibyte; a long entry is a run of
    // its own, so that it holds up no other.
    const std::vector<std::size_t> runStarts =
        RunStarts(entries.size(), 256, std::uint64_t{1} << 20, [&](std::size_t k) { return entries[k].Info.Size; });
    using Run = std::vector<std::vector<EntryProblem>>;
    // Run r spans runStarts[r] up to runStarts[r + 1], so the list needs a closing bound even
    // without entries, or the subtraction wraps.
    InOrder<Run>(
        runStarts.size() - 1, threads, 2 * std::size_t{threads},
        [&](std::size_t run) {
            SharedCountSink counted(&bytes, nullptr);
            ReaderPool::Borrowed reader = archive.Readers().Borrow();
            Run found;
            for (std::size_t k = runStarts[run]; k < runStarts[run + 1]; ++k) {
                found.push_back(naming == CheckNaming::Include
                                    ? CheckEntry(*reader, entries[k], extents, &counted)
                                    : reader->ReadAndCheck(entries[k].Info, extents, &counted));
            }
            return found;
        },
        [&](std::size_t run, Run& found) {
            for (std::size_t k = runStarts[run]; k < runStarts[run + 1]; ++k) {
                ++done;
                // Results count from the run's start: in a run starting at 300, entry 302 is
                // found[2].
                use(k, found[k - runStarts[run]]);
            }
        },
        report);
    report();
}

unsigned ThreadCount(unsigned requested) {
    if (requested > 0) return requested;
    // hardware_concurrency may return 0 when the number is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quarrow
