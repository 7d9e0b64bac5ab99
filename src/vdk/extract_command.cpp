// vdk extract: the selected entries below an output folder, each written under a
// temporary name and renamed into place once complete.
#include <algorithm>
#include <filesystem>

#include "commands.h"
#include "extract_plan.h"
#include "platform/stop_requests.h"
#include "progress_line.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

// Raised inside a write once a stop was requested.
struct Stopped {};

// Passes bytes on, looking for a stop request between pieces; a long copy goes in
// pieces so that a stop is seen within milliseconds.
class StoppableSink : public ByteSink {
public:
    explicit StoppableSink(ByteSink& inner) : inner_(inner) {}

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
    static void Check() {
        if (StopRequested()) throw Stopped{};
    }
    ByteSink& inner_;
};

// Problems that mean the file differs from what was packed; an overlap is how some
// archives share bytes, and the file is still what a full run writes.
bool ChangesTheBytes(const EntryProblem& problem) { return problem.Kind != "overlaps"; }

std::string Label(const ListedEntry& entry) {
    std::string label(1, '#');
    return label.append(std::to_string(entry.info.Number)).append(1, ' ').append(entry.name);
}

struct Job {
    const ListedEntry* entry;
    PlannedPath target;
    bool unsafe = false;  // reported, never written
};

class Extraction {
public:
    Extraction(const CommonOptions& common, const ExtractOptions& options, Output& output)
        : common_(common), options_(options), output_(output), session_(common, output) {}

    int Run() {
        Selection selection(common_.selects, common_.excludes, common_.caseSensitive);
        entries_ = session_.Entries(selection);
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
            if (entry.path.Safety != PathSafety::Safe) {
                output_.Error(Label(entry) + ": " + UnsafeMessage(entry.path.Safety, entry.info.Number, entry.unsafeLine) +
                              "; not written");
                failed_ = true;
                unsafe.push_back(&entry);
                continue;
            }
            if (session_.PastNameList(entry.info.Number)) {
                output_.Error(Label(entry) + ": past the end of the name list (" +
                              std::to_string(session_.NameListLines()) + " lines): named as an empty line names it");
                failed_ = true;
            }
            // Converted names are UTF-8; the others are the list's bytes, in the system's form.
            paths.push_back(entry.converted ? entry.name : entry.path.Relative);
            numbers.push_back(entry.info.Number);
            kept.push_back(&entry);
        }
        PlanOptions plan{options_.junkPaths, options_.lowercase, options_.collisions, NamesAreUtf8()};
        std::vector<PlannedPath> targets = PlanPaths(paths, numbers, plan);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const PlannedPath& target = targets[k];
            if (target.collidesWith != PlannedPath::None) {
                collided_ = true;
                std::string text = Label(*kept[k]) + ": the same file as entry #" + std::to_string(target.collidesWith);
                if (target.renamed) output_.Note(text + ": written as " + target.path);
                else if (options_.collisions == CollisionMode::Error) output_.Error(text);
                else output_.Note(text + ": written over it");
            }
            jobs_.push_back({kept[k], target});
        }
        // Back into table order, the unsafe ones among them for the dry run.
        for (const ListedEntry* entry : unsafe) jobs_.push_back({entry, {entry->name}, true});
        std::stable_sort(jobs_.begin(), jobs_.end(),
                         [](const Job& a, const Job& b) { return a.entry->info.Number < b.entry->info.Number; });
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
                output_.Data("unsafe  " + job.target.path + "\n");
                continue;
            }
            OutputFolder::Existing existing = folder ? folder->Probe(job.target.path) : OutputFolder::Existing::Nothing;
            std::string action;
            switch (existing) {
            case OutputFolder::Existing::Nothing: action = "create "; break;
            case OutputFolder::Existing::File: action = options_.keep ? "keep   " : "replace"; break;
            case OutputFolder::Existing::Folder:
            case OutputFolder::Existing::Blocked: action = "blocked"; break;
            }
            if (existing == OutputFolder::Existing::Folder || existing == OutputFolder::Existing::Blocked ||
                (existing == OutputFolder::Existing::File && options_.keep))
                status = 1;
            output_.Data(action + " " + job.target.path + "\n");
        }
        return status;
    }

    int Write() {
        std::unique_ptr<OutputFolder> folder;
        try {
            folder = std::make_unique<OutputFolder>(FolderPath(), FolderOptions());
        } catch (const Failure& failure) {
            throw CannotRun(failure.Message());
        }
        std::uint64_t total = 0;
        std::size_t count = 0;
        for (const Job& job : jobs_) {
            if (job.unsafe) continue;
            total += job.entry->info.Size;
            ++count;
        }
        ProgressLine progress(session_.ShowProgress(), total, "extracting: ", count);
        int status = 0;
        for (const Job& job : jobs_) {
            if (job.unsafe) continue;
            if (StopRequested()) {
                progress.Finish();
                output_.Error("stopped before " + Label(*job.entry));
                return 2;
            }
            try {
                if (!WriteOne(*folder, job, progress)) status = 1;
            } catch (const Stopped&) {
                progress.Finish();
                output_.Error(Label(*job.entry) + ": stopped while writing it; nothing written under its name");
                return 2;
            } catch (const EDiskFull& failure) {
                progress.Finish();
                output_.Error(Label(*job.entry) + ": " + failure.Message() + "; nothing written under its name, stopped");
                return 2;
            } catch (const Failure& failure) {
                progress.Finish();
                output_.Error(Label(*job.entry) + ": " + failure.Message());
                status = 1;
            }
            progress.EntryDone();
        }
        return status;
    }

    // False where the entry was kept or is damaged (and said so).
    bool WriteOne(OutputFolder& folder, const Job& job, ProgressLine& progress) {
        const ListedEntry& entry = *job.entry;
        if (options_.keep && folder.Probe(job.target.path) != OutputFolder::Existing::Nothing) {
            progress.Finish();
            output_.Note(job.target.path + ": already there, kept");
            return false;
        }
        std::unique_ptr<PendingFile> file = folder.Begin(job.target.path);
        StoppableSink stoppable(*file);
        ProgressSink counted(stoppable, progress);
        std::vector<EntryProblem> problems = session_.reader().Verify(entry.info, session_.Extents(), &counted);
        for (const EntryProblem& problem : problems) {
            if (problem.Kind == "negative-length") {
                progress.Finish();
                output_.Error(Label(entry) + ": " + problem.Detail + "; not written");
                return false;  // the file is abandoned: nothing of it stays
            }
        }
        file->Commit();
        if (options_.verbose) output_.Data(job.target.path + "\n");
        bool sound = true;
        for (const EntryProblem& problem : problems) {
            if (!ChangesTheBytes(problem)) continue;
            progress.Finish();
            output_.Error(Label(entry) + ": " + problem.Kind + ": " + problem.Detail + " (written as a full run writes it)");
            sound = false;
        }
        return sound;
    }

    const CommonOptions& common_;
    const ExtractOptions& options_;
    Output& output_;
    Session session_;
    std::vector<ListedEntry> entries_;
    std::vector<Job> jobs_;
    bool failed_ = false;
    bool collided_ = false;
};

}  // namespace

int RunExtract(const CommonOptions& common, const ExtractOptions& options) {
    Output output(common.quiet);
    Extraction extraction(common, options, output);
    return extraction.Run();
}

}  // namespace quarrow::vdk
