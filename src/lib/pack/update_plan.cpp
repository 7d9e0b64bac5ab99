/*
 * Works out what an updated archive will hold, without writing it. ChangesFromFolder turns a
 * folder, its name list and the selections into files and removals by entry number. PlanUpdate
 * checks the old archive, then lays those changes over its sound entries to give a pack plan, and
 * UpdatePackOptions gives the options that go with that plan. Entry numbers index the vectors
 * throughout, and these may differ in length, so each index is checked against its own vector.
 */
#include <algorithm>
#include <filesystem>

#include "quarrow/check.h"
#include "quarrow/failure.h"
#include "quarrow/selection.h"
#include "quarrow/update.h"
#include "quarrow/wording.h"

namespace quarrow {
namespace {

// The old archive's entries whose bytes a problem changes, by number, and the
// problems in table order.
std::vector<bool> DamagedEntries(OpenedArchive& archive, unsigned threads, bool force,
                                 std::vector<std::string>& problems) {
    Selection everything;
    const std::vector<ListedEntry> entries = archive.Select(everything, ArchiveListing::Overlaps::Skip);
    std::vector<bool> damaged(archive.Archive().EntryCount(), false);
    CheckEntries(archive, entries, threads, CheckNaming::Skip, [&](std::size_t k, std::vector<EntryProblem>& found) {
        for (const EntryProblem& problem : found) {
            // A problem that leaves the bytes as they are is not reported here, and its entry
            // still counts as sound.
            if (!ChangesTheBytes(problem)) continue;
            // `k` is a position in `entries`, while `damaged` is indexed by entry number.
            damaged[entries[k].Info.Number] = true;
            problems.push_back(EntryLabel(entries[k].Info.Number, entries[k].Name) + ": " + problem.Kind + ": " +
                               problem.Detail + (force ? "; left out" : ""));
        }
    });
    return damaged;
}

// A file as the pack notes name it, with "/" between folders.
std::string FileLabel(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().generic_string();
}

}  // namespace

UpdatePlan PlanUpdate(OpenedArchive& archive, const std::string& archivePath, const UpdateChanges& changes,
                      const UpdateCheck& check) {
    const Archive& old = archive.Archive();
    UpdatePlan update;
    const std::vector<bool> damaged = DamagedEntries(archive, check.Threads, check.Force, update.Problems);
    const auto count = static_cast<std::size_t>(std::count(damaged.begin(), damaged.end(), true));
    // Without force, one damaged entry stops the update, even if the changes would replace or
    // remove that entry.
    if (count > 0 && !check.Force)
        throw DamagedArchive(archivePath + " is damaged (" + Counted(count, "entry", "entries") +
                                 "): nothing written (" + check.ForceOption + " carries over its sound entries)",
                             update.Problems);
    const std::uint32_t oldCount = old.EntryCount();
    // The longest of the three sets the table's size: 10 old entries and 12 places in Files give
    // 12, and entries 10 and 11 can then come only from files.
    const std::size_t total = std::max({changes.Files.size(), changes.Removed.size(), std::size_t{oldCount}});
    update.Plan.Entries.resize(total);
    for (std::size_t i = 0; i < total; ++i) {
        const auto entry = static_cast<std::uint32_t>(i);
        // The range test must stay first: `damaged` has just oldCount places, and `i` may run past
        // them.
        const bool sound = entry < oldCount && old.IsPresent(entry) && !damaged[i];
        PlannedEntry& planned = update.Plan.Entries[i];
        // Removal wins over a file given for the same number; the place keeps its default, an
        // absent entry.
        if (i < changes.Removed.size() && changes.Removed[i]) continue;
        if (i < changes.Files.size() && changes.Files[i]) {
            // Copied after all where the file holds what the old entry holds.
            planned = {true, *changes.Files[i], sound ? entry : NoEntry};
            if (i < changes.Labels.size()) planned.Label = changes.Labels[i];
            std::error_code error;
            const auto size = std::filesystem::file_size(std::filesystem::path(planned.Source), error);
            // A file whose size cannot be read adds nothing to the total and does not stop the
            // plan.
            if (!error) update.Bytes += size;
        } else if (sound) {
            // An empty source with an old entry number means the bytes come from the old archive.
            // A damaged or absent entry without a new file reaches neither branch and stays
            // absent.
            planned = {true, "", entry};
            update.Bytes += old.Entry(entry).Size;
        }
    }
    return update;
}

PackOptions UpdatePackOptions(const OpenedArchive& archive, const std::string& archivePath) {
    PackOptions options;
    options.Edition = archive.Archive().Edition();
    options.Compress = options.Edition != Edition::EditionMacShareware;
    options.BasePath = archivePath;
    options.BaseChecked = true;  // PlanUpdate names none of its damaged entries
    return options;
}

FolderUpdate ChangesFromFolder(OpenedArchive& archive, const std::string& archivePath,
                               const FolderUpdateRequest& request) {
    const Archive& old = archive.Archive();
    const std::uint32_t oldCount = old.EntryCount();
    PackOptions packing;
    packing.Edition = old.Edition();
    packing.InputFolder = request.Folder;
    packing.NameEncoding = request.NameEncoding;
    packing.ListText = request.ListText;
    packing.ListPath = request.ListPath;
    // The caller's text comes first, then the names the archive was opened with. PlanEntries
    // prefers ListText to ListPath, so the path set here serves its notes and keeps LeftOutNotes
    // from reporting the list file itself when it lies in the folder.
    if (!request.ListText) {
        if (const NameList* names = archive.Listing().Names()) {
            packing.ListText = names->Text();
            packing.ListPath = archive.NameListPath();
        }
    }
    // Without a folder the plan stays empty, and only removals can change anything.
    const bool fromFolder = !request.Folder.empty();
    std::error_code error;
    if (fromFolder && !std::filesystem::is_directory(std::filesystem::path(request.Folder), error))
        Raise<EPackError>("no folder " + request.Folder + " to update " + archivePath + " from");
    // Mac files can be found by entry number alone, so only the other editions need a list.
    if (fromFolder && !packing.ListText && packing.Edition != Edition::EditionMacShareware)
        Raise<EPackError>("no name list for " + archivePath + ": the files of " + request.Folder +
                          " are found by its lines (-l LIST names one)");

    FolderUpdate update;
    // Each line's file, where the folder has one; missing ones are the rule here.
    PackPlan plan;
    if (fromFolder) {
        plan = PlanEntries(packing);
        update.NotTaken = LeftOutNotes(packing, plan);
    }
    Selection named(request.Selects, request.Excludes, request.CaseSensitive);
    Selection removed(request.Removes, {}, request.CaseSensitive);
    // The list may be shorter or longer than the old table: 8 lines against 10 old entries give 10
    // places, and the last two have no planned file.
    const std::size_t count = std::max<std::size_t>(plan.Entries.size(), oldCount);
    update.Changes.Files.resize(count);
    update.Changes.Removed.resize(count, false);
    update.Taken.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = static_cast<std::uint32_t>(i);
        const PlannedEntry planned = i < plan.Entries.size() ? plan.Entries[i] : PlannedEntry{};
        // An entry past the old table has no listed name, so the selections see its file's path
        // instead.
        const std::string name = i < oldCount ? archive.Listing().NameOf(entry) : planned.Source;
        const std::string file = planned.Present ? FileLabel(planned.Source) : std::string();
        // Tested before the selection, so an entry that both match is removed, and its file, if
        // there is one, is noted as left out.
        if (!request.Removes.empty() && removed.Selects(entry, name)) {
            if (!file.empty()) update.NotTaken.push_back(file + " is left out: its entry is removed (--remove)");
            update.Changes.Removed[i] = true;
            continue;
        }
        if (planned.Present && (request.Selects.empty() || named.Selects(entry, name))) {
            update.Changes.Files[i] = planned.Source;
            update.Taken[i] = EntryLabel(entry, name) + ": from " + file;
        } else if (!file.empty()) {
            // A line without a file passes silently; only a file that exists but was not selected
            // gets a note.
            update.NotTaken.push_back(file + " is left out: not selected");
        }
    }
    // The notes from LeftOutNotes and from the loop both begin with the file's path, so sorting
    // merges them into one order by path.
    std::sort(update.NotTaken.begin(), update.NotTaken.end());
    if (!request.Selects.empty())
        for (std::string& note : named.UnmatchedNotes(oldCount)) update.Unmatched.push_back(std::move(note));
    if (!request.Removes.empty())
        for (std::string& note : removed.UnmatchedNotes(oldCount)) update.Unmatched.push_back(std::move(note));
    return update;
}

}  // namespace quarrow
