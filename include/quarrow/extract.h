// Extracting entries into a folder, as every program does it: the plan (what is
// selected, unsafe and unwritable lines left out, collisions by the chosen rule,
// lower case, flat paths), the free-space guard, and for each entry an outcome
// (written, kept, refused, damaged, failed, stopped) with what to say of it. The
// programs only tell the plan's messages and the outcomes, each in its own form.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quarrow/extract_plan.h"
#include "quarrow/failure.h"
#include "quarrow/listing.h"
#include "quarrow/opened_archive.h"
#include "quarrow/output_folder.h"

namespace quarrow {

struct ExtractOptions {
    bool JunkPaths = false;  // every entry by its file name alone
    bool Lowercase = false;  // every path in lower case
    CollisionMode Collisions = CollisionMode::Warn;
    bool Keep = false;  // leave files that are there alone
    bool FollowLinks = false;
    // Paths as Unicode text (a browser's folders and zips): bytes that are no UTF-8
    // become U+FFFD, so that paths meet as they are written.
    bool UnicodePaths = false;
    unsigned Threads = 1;  // Run's writers
};

// Something an extraction says: a note, or an error (something went wrong with an entry).
struct ExtractMessage {
    bool Error = false;
    std::string Text;
};

// A failure that a program may raise in its own form: the library's kind and message.
struct ExtractFailure {
    ExtractFailure(std::string kind, std::string message, int systemCode = 0, std::string systemPath = {})
        : Kind(std::move(kind)), Message(std::move(message)), SystemCode(systemCode),
          SystemPath(std::move(systemPath)) {}
    static ExtractFailure Of(const Failure& failure) {
        return {failure.KindName(), failure.Message(), failure.SystemCode(), failure.SystemPath()};
    }

    std::string Kind;  // "EUnsafePath", "EFCreateError", ...
    std::string Message;
    int SystemCode = 0;  // as Failure::SystemCode and SystemPath
    std::string SystemPath;
};

struct ExtractItem {
    const ListedEntry* Entry = nullptr;
    PlannedPath Target;
    // Never written: an unsafe line, or one that no file can be written at.
    std::optional<ExtractFailure> Refused;
};

struct ExtractionPlan {
    std::vector<ExtractItem> Items;  // table order, the refused ones among them
    // What planning found, in the order to tell it: the refused entries, entries past
    // the name list's end, then the paths that meet.
    std::vector<ExtractMessage> Messages;
    bool Collided = false;  // paths meet (with Collisions Error: nothing is written)
    int Status = 0;         // 1 where planning found an error
    // The bytes the entries to write make.
    std::uint64_t Bytes() const;
};

// `entries` are present entries of `archive` in table order (they must outlive the plan).
ExtractionPlan PlanExtraction(const OpenedArchive& archive, const std::vector<ListedEntry>& entries,
                              const ExtractOptions& options);

// With Collisions Error, where paths meet: "nothing written: paths collide".
std::optional<ExtractFailure> CollisionRefusal(const ExtractionPlan& plan, const ExtractOptions& options);

// A damaged archive of a few kilobytes may claim terabytes: where the plan makes
// more than the file system holding `folder` has free, EDiskFull's "nothing
// written: the entries make N bytes (H), more than the F bytes (H) free for FOLDER";
// where the file system is read-only (and so has no room at all), EFCreateError's
// "nothing written: FOLDER is on a read-only file system".
std::optional<ExtractFailure> SpaceShortfall(const ExtractionPlan& plan, const std::string& folder);

// What writing one entry came to.
struct ExtractOutcome {
    enum class Result {
        Written,  // complete and named (damaged ones too: written as a full run writes them)
        Kept,     // a file was there and Keep left it
        Failed,   // not written (nothing of it stays)
        Stopped,  // a stop request, a full disk: the run ends here
    };
    Result What = Result::Written;
    bool Damaged = false;                   // written, but its structure says its bytes are not what was packed
    std::string Path;                       // below the folder, "/" between folders
    std::vector<ExtractMessage> Messages;   // what to say of it, in order
    std::optional<ExtractFailure> Failure;  // why it is Failed or Stopped
    int Status = 0;                         // 0, 1 (something wrong with it), 2 (the run ends)
};

// Writes entries into one output folder: each under a temporary name by Prepare
// (on any thread), named by Commit in turn. A stop request is looked for between
// pieces of the entry's bytes.
class EntryWriter {
public:
    // `bytes` (when given) counts what is written, for a progress display on
    // another thread; `stopRequested` (when given) ends a write once it says so.
    EntryWriter(OutputFolder& folder, const EntryExtents& extents, const ExtractOptions& options,
                std::atomic<std::uint64_t>* bytes = nullptr, std::function<bool()> stopRequested = {});
    ~EntryWriter();

    struct Prepared {
        std::unique_ptr<PendingFile> File;  // complete, not yet named
        ExtractOutcome Outcome;
    };
    // The item's entry under a temporary name (not for refused items).
    Prepared Prepare(EntryReader& reader, const ExtractItem& item);
    // Names the prepared file; a failure to name it becomes the outcome.
    ExtractOutcome Commit(Prepared& prepared, const ExtractItem& item);
    // Tells writes in progress on other threads to end (the run has).
    void EndAll() { ended_ = true; }

private:
    bool Stopping() const;

    OutputFolder& folder_;
    const EntryExtents& extents_;
    const ExtractOptions& options_;
    std::atomic<std::uint64_t>* bytes_;
    std::function<bool()> stopRequested_;
    std::atomic<bool> ended_{false};
};

// The whole extraction of a plan into `folder` (made with its parents where
// missing), on options.Threads threads: files are written side by side and named,
// and told, in table order; an entry whose path meets an earlier one's waits for it,
// so that what is on disk is what one thread leaves. `tell` gets each outcome on the
// calling thread (refused items are the plan's messages and are not told again),
// `progress` the bytes written and entries done about ten times a second. Returns
// the status: 0, 1 (something went wrong with some entries), 2 (the run stopped).
// Raises EFCreateError for a folder that cannot be made.
int RunExtraction(OpenedArchive& archive, const ExtractionPlan& plan, const std::string& folder,
                  const ExtractOptions& options,
                  const std::function<void(const ExtractItem&, const ExtractOutcome&)>& tell,
                  const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress = {},
                  const std::function<bool()>& stopRequested = {});

}  // namespace quarrow
