// vdk extract: the selected entries below an output folder, each written under a
// temporary name and renamed into place once complete, on several threads.
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "commands.h"
#include "platform/paths.h"
#include "platform/stop_requests.h"
#include "progress_line.h"
#include "quarrow/extract_plan.h"
#include "shared_count_sink.h"
#include "text.h"
#include "thread_count.h"
#include "thread_readers.h"

namespace quarrow::vdk {
namespace {

// Raised inside a write once a stop was requested.
struct Stopped {};

// Passes bytes on, looking for a stop request (or the end of the run, on another
// thread) between pieces; a long copy goes in pieces so that a stop is seen within
// milliseconds.
class StoppableSink : public ByteSink {
public:
    StoppableSink(ByteSink& inner, const std::atomic<bool>& ended) : inner_(inner), ended_(ended) {}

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
        constexpr std::uint64_t kPiece = 16 << 20;
        for (std::uint64_t done = 0; done < n;) {
            Check();
            std::uint64_t piece = std::min(kPiece, n - done);
            inner_.CopyFrom(source, offset + done, piece);
            done += piece;
        }
    }

private:
    void Check() const {
        if (StopRequested() || ended_.load(std::memory_order_relaxed)) throw Stopped{};
    }
    ByteSink& inner_;
    const std::atomic<bool>& ended_;
};

struct Job {
    const ListedEntry* entry;
    PlannedPath target;
    bool unsafe = false;  // reported, never written (an unsafe or unwritable path)
};

class Extraction {
public:
    Extraction(const CommonOptions& common, const ExtractOptions& options, Output& output)
        : common_(common), options_(options), output_(output), session_(common, output) {}

    int Run() {
        // "noext": cutting the extension leaves the archive's own path.
        if (options_.outputFolder.empty() && FolderPath() == common_.archive)
            throw CannotRun(common_.archive + " has no extension to cut for the output folder: give one with -o DIR");
        Selection selection(common_.selects, common_.excludes, common_.caseSensitive);
        entries_ = session_.Entries(selection, Session::Flags::WithoutOverlaps);  // Verify finds them
        Plan();
        if (options_.collisions == CollisionMode::Error && collided_) {
            output_.Error("nothing written: paths collide (see above; --collisions=warn or rename)");
            return 1;
        }
        int status = failed_ ? 1 : 0;
        status = std::max(status, options_.dryRun ? DryRun() : Write());
        output_.Flush();
        if (session_.ReportUnmatched(selection)) status = std::max(status, 1);
        return status;
    }

private:
    std::string FolderPath() const {
        return options_.outputFolder.empty() ? OutputFolderFor(common_.archive) : options_.outputFolder;
    }

    // Drops the unsafe entries, names the collisions and decides every path.
    void Plan() {
        std::vector<std::string> paths;
        std::vector<std::uint32_t> numbers;
        std::vector<const ListedEntry*> kept, unsafe;
        for (const ListedEntry& entry : entries_) {
            if (const std::string why = WhyNotWritten(entry); !why.empty()) {
                output_.Error(EntryLabel(entry) + ": " + why + "; not written");
                failed_ = true;
                unsafe.push_back(&entry);
                continue;
            }
            if (session_.PastNameList(entry.Info.Number)) {
                output_.Error(EntryLabel(entry) + ": past the end of the name list (" +
                              Counted(session_.NameListLines(), "line", "lines") +
                              "): named as an empty line names it");
                failed_ = true;
            }
            // Converted names are UTF-8; the others are the list's bytes, in the system's form.
            paths.push_back(WrittenPath(entry));
            numbers.push_back(entry.Info.Number);
            kept.push_back(&entry);
        }
        PlanOptions plan{options_.junkPaths, options_.lowercase, options_.collisions, NamesAreUtf8()};
        std::vector<PlannedPath> targets = PlanPaths(paths, numbers, plan);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const PlannedPath& target = targets[k];
            if (target.collidesWith != PlannedPath::None) {
                collided_ = true;
                const std::string earlier = "entry #" + std::to_string(target.collidesWith);
                std::string text =
                    EntryLabel(*kept[k]) +
                    (target.caseOnly ? ": differs from " + earlier + " in case only" : ": the same file as " + earlier);
                if (target.renamed) output_.Note(text + ": written as " + target.path);
                else if (options_.collisions == CollisionMode::Error) output_.Error(text);
                else if (!target.caseOnly || FileNamesIgnoreCase()) output_.Note(text + ": written over it");
                else output_.Note(text + ": both written (on a case-blind file system the later would replace it)");
            }
            jobs_.push_back({kept[k], target});
        }
        // Back into table order, the unsafe ones among them for the dry run.
        for (const ListedEntry* entry : unsafe) jobs_.push_back({entry, {entry->Name, {}}, true});
        std::stable_sort(jobs_.begin(), jobs_.end(),
                         [](const Job& a, const Job& b) { return a.entry->Info.Number < b.entry->Info.Number; });
    }

    bool NamesAreUtf8() const { return !common_.encoding.empty(); }

    OutputFolderOptions FolderOptions() const { return {options_.followLinks, NamesAreUtf8()}; }

    int DryRun() {
        int status = 0;
        std::error_code error;
        const bool folderThere = std::filesystem::is_directory(FolderPath(), error);
        std::unique_ptr<OutputFolder> folder;
        if (folderThere) folder = std::make_unique<OutputFolder>(FolderPath(), FolderOptions());
        for (const Job& job : jobs_) {
            if (job.unsafe) {
                const char* label = job.entry->Unwritable.empty() ? "unsafe  " : "refused ";
                output_.Data(label + EscapeControls(job.target.path) + "\n");
                continue;
            }
            OutputFolder::Existing existing =
                folder ? folder->Probe(job.target.components) : OutputFolder::Existing::Nothing;
            std::string action;
            switch (existing) {
            case OutputFolder::Existing::Nothing: action = "create "; break;
            case OutputFolder::Existing::File: action = options_.keep ? "keep   " : "replace"; break;
            case OutputFolder::Existing::Folder:
            case OutputFolder::Existing::Blocked: action = "blocked"; break;
            }
            if (existing == OutputFolder::Existing::Folder || existing == OutputFolder::Existing::Blocked) status = 1;
            output_.Data(action + " " + EscapeControls(job.target.path) + "\n");
        }
        return status;
    }

    int Write() {
        std::vector<const Job*> writes;
        std::uint64_t total = 0;
        for (const Job& job : jobs_) {
            if (job.unsafe) continue;
            total += job.entry->Info.Size;
            writes.push_back(&job);
        }
        // A damaged archive of a few kilobytes may claim terabytes: say so before the
        // disk fills for every other program on the machine.
        const std::optional<std::uint64_t> free = FreeSpaceFor(FolderPath());
        if (!options_.force && free && total > *free) {
            output_.Error("nothing written: the entries make " + std::to_string(total) + " bytes (" + HumanSize(total) +
                          "), more than the " + std::to_string(*free) + " bytes (" + HumanSize(*free) + ") free for " +
                          FolderPath() + " (--force writes them anyway)");
            return 2;
        }
        std::unique_ptr<OutputFolder> folder;
        try {
            folder = std::make_unique<OutputFolder>(FolderPath(), FolderOptions());
        } catch (const Failure& failure) {
            // The library names the folder; the system says why.
            std::error_code why;
            std::filesystem::create_directories(FolderPath(), why);
            throw CannotRun(failure.Message() + (why ? ": " + why.message() : ""));
        }
        ProgressLine progress(session_.ShowProgress(), total, "extracting: ", writes.size());
        std::atomic<std::uint64_t> bytes{0};
        std::uint64_t done = 0;
        int status = 0;
        // Files are written side by side and named, and reported, in table order.
        // An entry that meets an earlier one's path waits for it and is written
        // here, in turn, so that what is on disk is what one thread leaves.
        const unsigned threads = ThreadsFor(options_.threads);
        try {
            InOrder<Written>(
                writes.size(), threads, 2 * std::size_t{threads},
                [&](std::size_t k) {
                    if (threads > 1 && writes[k]->target.afterEarlier) {
                        Written waits;
                        waits.inTurn = true;
                        return waits;
                    }
                    return Prepare(*folder, *writes[k], bytes);
                },
                [&](std::size_t k, Written& written) {
                    if (written.inTurn) written = Prepare(*folder, *writes[k], bytes);
                    progress.Reach(bytes.load(), ++done);
                    status = std::max(status, Finish(*writes[k], written, progress));
                },
                [&] { progress.Reach(bytes.load(), done); });
        } catch (const EndOfRun&) {
            return 2;
        }
        return status;
    }

    // Raised by Finish for a result that ends the run.
    struct EndOfRun {};

    // What writing one entry came to: a complete file that is named in table order,
    // and what to say then.
    struct Written {
        std::unique_ptr<PendingFile> file;
        std::vector<std::pair<bool, std::string>> said;  // (an error?, text), after the file is named
        int status = 0;
        bool ends = false;    // the run stops here
        bool inTurn = false;  // not written yet: waits for the earlier entries
    };

    // Writes one entry's file under a temporary name; runs on any thread.
    Written Prepare(OutputFolder& folder, const Job& job, std::atomic<std::uint64_t>& bytes) {
        const ListedEntry& entry = *job.entry;
        Written written;
        auto fail = [&](std::string text, int status, bool ends = false) {
            written.file.reset();
            written.said = {{true, std::move(text)}};
            written.status = status;
            written.ends = ends;
            return std::move(written);
        };
        if (StopRequested()) return fail("stopped before " + EntryLabel(entry), 2, true);
        try {
            // Keeping a file is what was asked for: a note, not a failure (a folder or
            // a link in the way still fails below, as without --keep).
            if (options_.keep && folder.Probe(job.target.components) == OutputFolder::Existing::File) {
                written.said = {{false, job.target.path + ": already there, kept"}};
                return written;
            }
            written.file = folder.Begin(job.target.components);
            StoppableSink stoppable(*written.file, ended_);
            SharedCountSink counted(bytes, &stoppable);
            std::vector<EntryProblem> problems =
                readers_.ForThisThread().Verify(entry.Info, session_.Extents(), &counted);
            for (const EntryProblem& problem : problems) {
                // The file is abandoned: nothing of it stays.
                if (problem.Kind == "negative-length")
                    return fail(EntryLabel(entry) + ": " + problem.Detail + "; not written", 1);
            }
            for (const EntryProblem& problem : problems) {
                if (!ChangesTheBytes(problem)) continue;
                written.said.emplace_back(true, EntryLabel(entry) + ": " + problem.Kind + ": " + problem.Detail +
                                                    " (written as a full run writes it)");
                written.status = 1;
            }
        } catch (const Stopped&) {
            return fail(EntryLabel(entry) + ": stopped while writing it; nothing written under its name", 2, true);
        } catch (const EDiskFull& failure) {
            return fail(EntryLabel(entry) + ": " + failure.Message() + "; nothing written under its name, stopped", 2,
                        true);
        } catch (const Failure& failure) {
            return fail(EntryLabel(entry) + ": " + failure.Message(), 1);
        }
        return written;
    }

    // Names the entry's file and says what there is to say, on the calling thread.
    int Finish(const Job& job, Written& written, ProgressLine& progress) {
        if (written.file) {
            try {
                written.file->Commit();
                if (options_.verbose) output_.Data(EscapeControls(job.target.path) + "\n");
            } catch (const Failure& failure) {
                written.said = {{true, EntryLabel(*job.entry) + ": " + failure.Message()}};
                written.status = 1;
            }
        }
        for (const auto& [error, text] : written.said) {
            progress.Finish();
            if (error) output_.Error(text);
            else output_.Note(text);
        }
        if (written.ends) {
            ended_ = true;  // files still being written are abandoned
            throw EndOfRun{};
        }
        return written.status;
    }

    const CommonOptions& common_;
    const ExtractOptions& options_;
    Output& output_;
    Session session_;
    std::vector<ListedEntry> entries_;
    std::vector<Job> jobs_;
    bool failed_ = false;
    bool collided_ = false;
    std::atomic<bool> ended_{false};
    ThreadReaders readers_{session_.archive()};  // each writing thread reads with its own
};

}  // namespace

int RunExtract(const CommonOptions& common, const ExtractOptions& options) {
    Output output(common.quiet);
    Extraction extraction(common, options, output);
    return extraction.Run();
}

}  // namespace quarrow::vdk
