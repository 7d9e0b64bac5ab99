#include "quarrow/extract.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "io/shared_count_sink.h"
#include "platform/paths.h"
#include "quarrow/failure.h"
#include "quarrow/ordered_work.h"
#include "quarrow/utf8.h"
#include "quarrow/wording.h"

namespace quarrow {
namespace {

// Entries a worker takes at once (see RunExtraction).
constexpr std::size_t kRunEntries = 16;
// Files prepared ahead of the one being named, at most (see RunExtraction).
constexpr std::size_t kFilesAhead = 128;

// Raised inside a write once a stop was requested, or the run ended on another thread.
struct Stopped {};

// Passes bytes on, looking for a stop between pieces; a long copy goes in pieces
// so that a stop is seen within milliseconds.
class StoppableSink : public ByteSink {
public:
    // Both arguments are kept as references, so the inner sink and the function object must
    // outlive this sink.
    StoppableSink(ByteSink& inner, const std::function<bool()>& stopping) : inner_(inner), stopping_(stopping) {}

    void Write(const std::uint8_t* bytes, std::size_t n) override {
        Check();
        inner_.Write(bytes, n);
    }
    void WriteZeros(std::uint64_t n) override {
        Check();
        inner_.WriteZeros(n);
    }
    void Extend(std::uint64_t n) override {
        Check();
        inner_.Extend(n);
    }
    void CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n) override {
        // Pieces are at most 16 MiB: a copy of 40 MiB goes as 16, 16 and 8, with a look for a stop
        // before each.
        constexpr std::uint64_t kPiece = 16 << 20;
        for (std::uint64_t done = 0; done < n;) {
            Check();
            const std::uint64_t piece = std::min(kPiece, n - done);
            inner_.CopyFrom(source, offset + done, piece);
            done += piece;
        }
    }

private:
    void Check() const {
        // An exception is the way out because the write calls return nothing; it unwinds through
        // the reader up to the handler in Prepare.
        if (stopping_()) throw Stopped{};
    }
    ByteSink& inner_;
    const std::function<bool()>& stopping_;
};

std::string Label(const ListedEntry& entry) { return EntryLabel(entry.Info.Number, entry.Name); }

}  // namespace

// Entries that will be written over count too: two entries of 10 bytes on one path make 20.
std::uint64_t ExtractionPlan::Bytes() const {
    std::uint64_t total = 0;
    for (const ExtractItem& item : Items)
        if (!item.Refused) total += item.Entry->Info.Size;
    return total;
}

// The lists of paths, numbers and kept entries run in step, so that index k means the same entry
// in each and in what PlanPaths returns. The items point into `entries`, which must therefore stay
// alive and unmoved as long as the plan is used.
ExtractionPlan PlanExtraction(const OpenedArchive& archive, const std::vector<ListedEntry>& entries,
                              const ExtractOptions& options) {
    ExtractionPlan plan;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> numbers;
    std::vector<const ListedEntry*> kept, refused;
    const bool converted = !archive.Listing().Encoding().empty();
    for (const ListedEntry& entry : entries) {
        // A refused entry never reaches PlanPaths, so it takes no name and cannot cause a
        // collision or a renaming. It is set aside here and joins the items again further down.
        if (const std::string why = WhyNotWritten(entry); !why.empty()) {
            plan.Messages.push_back({true, Label(entry) + ": " + why + "; not written"});
            plan.Status = 1;
            refused.push_back(&entry);
            continue;
        }
        // Such an entry is reported and raises the status, but is still planned and written,
        // unlike a refused one.
        if (archive.PastNameList(entry.Info.Number)) {
            plan.Messages.push_back({true, Label(entry) + ": past the end of the name list (" +
                                               Counted(archive.NameListLines(), "line", "lines") +
                                               "): named as an empty line names it"});
            plan.Status = 1;
        }
        // Converted names are UTF-8; the others are the list's bytes, in the system's form.
        paths.push_back(options.UnicodePaths ? ReplaceInvalidUtf8(entry.Name) : WrittenPath(entry));
        numbers.push_back(entry.Info.Number);
        kept.push_back(&entry);
    }
    const PlanOptions pathRule{options.JunkPaths, options.Lowercase, options.Collisions,
                               converted || options.UnicodePaths};
    std::vector<PlannedPath> targets = PlanPaths(paths, numbers, pathRule);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const PlannedPath& target = targets[k];
        // Collided is set in every collision mode. The message depends on what will happen: after
        // "a.txt", an entry "A.txt" that is not renamed is an error in Error mode, is said to be
        // written over it where file names ignore case, and is said to be written beside it
        // elsewhere.
        if (target.CollidesWith != NoEntry) {
            plan.Collided = true;
            const std::string earlier = "entry #" + std::to_string(target.CollidesWith);
            std::string text = Label(*kept[k]) + (target.CaseOnly ? ": differs from " + earlier + " in case only"
                                                                  : ": the same file as " + earlier);
            if (target.Renamed) plan.Messages.push_back({false, text + ": written as " + target.Path});
            else if (options.Collisions == CollisionMode::Error) plan.Messages.push_back({true, text});
            else if (!target.CaseOnly || FileNamesIgnoreCase())
                plan.Messages.push_back({false, text + ": written over it"});
            else
                plan.Messages.push_back(
                    {false, text + ": both written (on a case-blind file system the later would replace it)"});
        }
        plan.Items.push_back({kept[k], target, std::nullopt});
    }
    for (const ListedEntry* entry : refused) {
        ExtractItem item{entry, {}, std::nullopt};
        item.Target.Path = entry->Name;
        const bool unsafe = entry->Path.Safety != PathSafety::Safe;
        // The reason is stored with the item as well as in the plan's messages, so that later
        // steps can pass over the item by looking at Refused alone.
        item.Refused = ExtractFailure{unsafe ? "EUnsafePath" : "EFCreateError", WhyNotWritten(*entry)};
        plan.Items.push_back(std::move(item));
    }
    // Back into table order.
    std::stable_sort(plan.Items.begin(), plan.Items.end(), [](const ExtractItem& a, const ExtractItem& b) {
        // With entries 1 and 3 kept and 2 refused, the items stand as 1, 3, 2 until this sort.
        // RunExtraction commits in the sorted order, so where two entries share a path the higher
        // number is the one that remains.
        return a.Entry->Info.Number < b.Entry->Info.Number;
    });
    return plan;
}

std::optional<ExtractFailure> CollisionRefusal(const ExtractionPlan& plan, const ExtractOptions& options) {
    // The mode has to be tested too, since Collided is also set when collisions were solved by
    // renaming or are to be written over.
    if (options.Collisions != CollisionMode::Error || !plan.Collided) return std::nullopt;
    return ExtractFailure{"EPathsCollide", "nothing written: paths collide"};
}

std::optional<ExtractFailure> SpaceShortfall(const ExtractionPlan& plan, const std::string& folder) {
    // Such a file system reports no free space: that is not why.
    if (ReadOnlyFor(folder))
        return ExtractFailure{"EFCreateError", "nothing written: " + folder + " is on a read-only file system", EROFS,
                              folder};
    const std::uint64_t total = plan.Bytes();
    const std::optional<std::uint64_t> free = FreeSpaceFor(folder);
    if (!free || total <= *free) return std::nullopt;
    return ExtractFailure{"EDiskFull", "nothing written: the entries make " + std::to_string(total) + " bytes (" +
                                           HumanSize(total) + "), more than the " + std::to_string(*free) + " bytes (" +
                                           HumanSize(*free) + ") free for " + folder};
}

EntryWriter::EntryWriter(OutputFolder& folder, const EntryExtents& extents, const ExtractOptions& options,
                         std::atomic<std::uint64_t>* bytes, std::function<bool()> stopRequested)
    : folder_(folder), extents_(extents), options_(options), bytes_(bytes), stopRequested_(std::move(stopRequested)) {}

EntryWriter::~EntryWriter() = default;

bool EntryWriter::Stopping() const {
    // Relaxed order is enough because the flag is only polled and guards no other data. Threads
    // call this while they write, so the caller's stop function must bear calls from several
    // threads at once.
    return ended_.load(std::memory_order_relaxed) || (stopRequested_ && stopRequested_());
}

EntryWriter::Prepared EntryWriter::Prepare(EntryReader& reader, const ExtractItem& item) {
    const ListedEntry& entry = *item.Entry;
    Prepared prepared;
    ExtractOutcome& outcome = prepared.Outcome;
    outcome.Path = item.Target.Path;
    auto fail = [&](ExtractOutcome::Result what, ExtractFailure failure, std::string text, int status) {
        prepared.File.reset();
        outcome.What = what;
        outcome.Failure = std::move(failure);
        outcome.Messages = {{true, std::move(text)}};
        outcome.Status = status;
        return std::move(prepared);
    };
    if (stopRequested_ && stopRequested_())
        return fail(ExtractOutcome::Result::Stopped, {"EStopped", "stopped"}, "stopped before " + Label(entry), 2);
    try {
        // Keeping a file is what was asked for: a note, not a failure (a folder or a
        // link in the way still fails below, as without Keep).
        if (options_.Keep && folder_.Probe(item.Target.Components) == OutputFolder::Existing::File) {
            outcome.What = ExtractOutcome::Result::Kept;
            outcome.Messages = {{false, item.Target.Path + ": already there, kept"}};
            return prepared;
        }
        prepared.File = folder_.Begin(item.Target.Components);
        const std::function<bool()> stopping = [this] { return Stopping(); };
        StoppableSink stoppable(*prepared.File, stopping);
        SharedCountSink counted(bytes_, &stoppable);
        const std::vector<EntryProblem> problems = reader.ReadAndCheck(entry.Info, extents_, &counted);
        for (const EntryProblem& problem : problems) {
            // The file is abandoned: nothing of it stays.
            if (problem.Kind == "negative-length")
                return fail(ExtractOutcome::Result::Failed, {"ERangeError", problem.Detail},
                            Label(entry) + ": " + problem.Detail + "; not written", 1);
        }
        for (const EntryProblem& problem : problems) {
            if (!ChangesTheBytes(problem)) continue;
            outcome.Damaged = true;
            outcome.Messages.push_back({true, Label(entry) + ": " + problem.Kind + ": " + problem.Detail +
                                                  " (written as a full run writes it)"});
            outcome.Status = 1;
        }
    } catch (const Stopped&) {
        return fail(ExtractOutcome::Result::Stopped, {"EStopped", "stopped"},
                    Label(entry) + ": stopped while writing it; nothing written under its name", 2);
    } catch (const EDiskFull& failure) {
        return fail(ExtractOutcome::Result::Stopped, ExtractFailure::Of(failure),
                    Label(entry) + ": " + failure.Message() + "; nothing written under its name, stopped", 2);
    } catch (const Failure& failure) {
        return fail(ExtractOutcome::Result::Failed, ExtractFailure::Of(failure),
                    Label(entry) + ": " + failure.Message(), 1);
    }
    return prepared;
}

ExtractOutcome EntryWriter::Commit(Prepared& prepared, const ExtractItem& item) {
    ExtractOutcome outcome = std::move(prepared.Outcome);
    if (!prepared.File) return outcome;
    try {
        prepared.File->Commit();
    } catch (const Failure& failure) {
        outcome.What = ExtractOutcome::Result::Failed;
        outcome.Failure = ExtractFailure::Of(failure);
        outcome.Messages = {{true, Label(*item.Entry) + ": " + failure.Message()}};
        outcome.Status = 1;
    }
    prepared.File.reset();
    return outcome;
}

int RunExtraction(OpenedArchive& archive, const ExtractionPlan& plan, const std::string& folderPath,
                  const ExtractOptions& options,
                  const std::function<void(const ExtractItem&, const ExtractOutcome&)>& tell,
                  const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress,
                  const std::function<bool()>& stopRequested) {
    std::vector<const ExtractItem*> writes;
    for (const ExtractItem& item : plan.Items)
        if (!item.Refused) writes.push_back(&item);
    // Nothing to write makes no folder either: a selection that matched nothing
    // leaves no empty folder behind.
    if (writes.empty()) return 0;
    auto folder = std::make_unique<OutputFolder>(
        folderPath,
        OutputFolderOptions{options.FollowLinks, !archive.Listing().Encoding().empty() || options.UnicodePaths});
    std::atomic<std::uint64_t> bytes{0};
    std::uint64_t done = 0;
    int status = 0;
    EntryWriter writer(*folder, archive.Extents(), options, &bytes, stopRequested);
    const unsigned threads = std::max(1u, options.Threads);
    struct Result {
        EntryWriter::Prepared Prepared;
        bool InTurn = false;  // not written yet: waits for the earlier entries
    };
    auto prepare = [&](const ExtractItem& item) {
        ReaderPool::Borrowed reader = archive.Readers().Borrow();
        return writer.Prepare(*reader, item);
    };
    // Small entries are handed out in runs, so that handing them out does not cost
    // more than writing them. One thread hands nothing out: each entry is written
    // as soon as it is made.
    const std::vector<std::size_t> runs =
        RunStarts(writes.size(), threads > 1 ? kRunEntries : 1, std::uint64_t{1} << 20,
                  [&](std::size_t k) { return writes[k]->Entry->Info.Size; });
    // Runs in progress or waiting: one a thread and one more, so that no thread
    // waits for work, but files for at most kFilesAhead. A prepared file is open
    // until its turn, and is work that the calling thread has yet to do: a deeper
    // window of small files only makes the threads that prepare them contend with
    // the one that names them, in the same folders.
    const std::size_t perRun = std::max<std::size_t>(1, writes.size() / std::max<std::size_t>(1, runs.size() - 1));
    const std::size_t ahead =
        std::clamp<std::size_t>(std::size_t{threads} + 1, 2, std::max<std::size_t>(2, kFilesAhead / perRun));
    // Raised once an outcome ends the run.
    struct EndOfRun {};
    try {
        InOrder<std::vector<Result>>(
            runs.size() - 1, threads, ahead,
            [&](std::size_t run) {
                std::vector<Result> results(runs[run + 1] - runs[run]);
                for (std::size_t k = runs[run]; k < runs[run + 1]; ++k) {
                    Result& result = results[k - runs[run]];
                    // One that depends on an earlier entry's file waits for it, on one
                    // thread too: a run is prepared before any of it is written.
                    if (writes[k]->Target.AfterEarlier) result.InTurn = true;
                    else result.Prepared = prepare(*writes[k]);
                }
                return results;
            },
            [&](std::size_t run, std::vector<Result>& results) {
                for (std::size_t k = runs[run]; k < runs[run + 1]; ++k) {
                    Result& result = results[k - runs[run]];
                    if (result.InTurn) result.Prepared = prepare(*writes[k]);
                    ++done;
                    if (progress) progress(bytes.load(), done);
                    const ExtractOutcome outcome = writer.Commit(result.Prepared, *writes[k]);
                    status = std::max(status, outcome.Status);
                    tell(*writes[k], outcome);
                    if (outcome.What == ExtractOutcome::Result::Stopped) {
                        writer.EndAll();  // files still being written are abandoned
                        throw EndOfRun{};
                    }
                }
            },
            [&] {
                if (progress) progress(bytes.load(), done);
            });
    } catch (const EndOfRun&) {
        return 2;
    }
    return status;
}

}  // namespace quarrow
