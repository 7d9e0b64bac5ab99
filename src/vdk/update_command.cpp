// vdk update: a new archive from an old one and, when -i names it, a folder of
// changed and added files. Entries whose files are not there, or not named, or
// unchanged, are copied from the old archive as they lie; the rest are packed from
// their files.
#include <algorithm>
#include <filesystem>

#include "command_options.h"
#include "commands.h"
#include "platform/stop_requests.h"
#include "progress_line.h"
#include "standard_files.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

// The old archive's damaged entries (problems that change their bytes), each
// reported as vdk test reports it.
std::vector<bool> DamagedEntries(Session& session, const std::string& archivePath, unsigned threads, bool force) {
    Selection everything;
    const std::vector<ListedEntry> entries = session.Entries(everything, Session::Flags::WithoutOverlaps);
    std::vector<bool> damaged(session.archive().EntryCount(), false);
    std::size_t count = 0;
    CheckEntries(session.opened(), entries, threads, CheckNaming::Skip,
                 [&](std::size_t k, std::vector<EntryProblem>& problems) {
                     bool changes = false;
                     for (const EntryProblem& problem : problems) {
                         if (!ChangesTheBytes(problem)) continue;
                         changes = true;
                         session.output().Error(EntryLabel(entries[k]) + ": " + problem.Kind + ": " + problem.Detail +
                                                (force ? "; left out" : ""));
                     }
                     if (changes) {
                         damaged[entries[k].Info.Number] = true;
                         ++count;
                     }
                 });
    if (count > 0 && !force)
        throw CannotRun(archivePath + " is damaged (" + Counted(count, "entry", "entries") +
                        "): nothing written (--force carries over its sound entries)");
    return damaged;
}

}  // namespace

int RunUpdate(const CommonOptions& common, const UpdateOptions& options) {
    Output output(common.quiet);
    if (IsStandardStream(options.output)) RefuseTerminalForArchive();
    const bool fromFolder = !options.input.empty();
    PackOptions packing;
    PackPlan plan;
    std::vector<std::string> notTaken;  // the notes for files of the folder that no entry takes
    std::vector<std::string> taken;     // "#N NAME: from FILE" for each entry whose file is looked at
    std::size_t oldCount = 0;
    std::uint64_t total = 0;  // what the entries extract to, for the progress line
    bool somethingWrong = false;
    {
        Session session(common, output);
        const Archive& archive = session.archive();
        oldCount = archive.EntryCount();
        packing.Edition = archive.Edition();
        packing.InputFolder = options.input;
        packing.NameEncoding = common.encoding;
        // The lines that find the folder's files: a new list, or the archive's own
        // as the session read it.
        if (!options.list.empty()) {
            packing.ListText = ListText(options.list, "-l", "name list");
            packing.ListPath = IsStandardStream(options.list) ? kStandardInputName : options.list;
        } else if (const NameList* names = session.opened().Listing().Names()) {
            packing.ListText = names->Text();
            packing.ListPath = session.NameListPath();
        }
        std::error_code error;
        if (fromFolder && !std::filesystem::is_directory(packing.InputFolder, error))
            throw CannotRun("no folder " + packing.InputFolder + " to update " + common.archive + " from");
        if (fromFolder && !packing.ListText && packing.Edition != Edition::EditionMacShareware)
            throw CannotRun("no name list for " + common.archive + ": the files of " + packing.InputFolder +
                            " are found by its lines (-l LIST names one)");
        const std::vector<bool> damaged =
            DamagedEntries(session, common.archive, ThreadCount(options.threads), options.force);
        somethingWrong = std::find(damaged.begin(), damaged.end(), true) != damaged.end();

        // Each line's file, where the folder has one; missing ones are the rule here.
        if (fromFolder) {
            plan = PlanEntries(packing);
            plan.Notes.clear();
            notTaken = LeftOutNotes(packing, plan);
        }
        Selection named(common.selects, common.excludes, common.caseSensitive);
        Selection removed(options.removes, {}, common.caseSensitive);
        const std::size_t count = std::max<std::size_t>(plan.Entries.size(), oldCount);
        plan.Entries.resize(count);
        taken.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto entry = static_cast<std::uint32_t>(i);
            PlannedEntry& planned = plan.Entries[i];
            const bool old = i < oldCount && archive.IsPresent(entry);
            const std::string name = i < oldCount ? session.NameOf(entry) : planned.Source;
            // Named as the pack notes name files, with "/" between folders.
            const std::string file = planned.Present
                                         ? std::filesystem::path(planned.Source).lexically_normal().generic_string()
                                         : std::string();
            if (!options.removes.empty() && removed.Selects(entry, name)) {
                if (!file.empty()) notTaken.push_back(file + " is left out: its entry is removed (--remove)");
                planned = {};
                continue;
            }
            const bool fromFile = planned.Present && (common.selects.empty() || named.Selects(entry, name));
            if (fromFile) {
                if (old && !damaged[i]) planned.Base = entry;  // copied after all where the file is the same
                total += std::filesystem::file_size(planned.Source, error);
                taken[i] = EntryLabel(entry, name) + ": from " + file;
                continue;
            }
            if (!file.empty()) notTaken.push_back(file + " is left out: not selected");
            if (old && !damaged[i]) {
                planned = {true, "", entry};
                total += archive.Entry(entry).Size;
            } else {
                planned = {};
            }
        }
        if (!common.selects.empty() && session.ReportUnmatched(named)) somethingWrong = true;
        if (!options.removes.empty() && session.ReportUnmatched(removed)) somethingWrong = true;
    }
    std::sort(notTaken.begin(), notTaken.end());
    for (const std::string& note : notTaken) output.Note(note);

    packing.BasePath = common.archive;
    packing.BaseChecked = true;  // its damaged entries are named by none of the plan's
    packing.OutputPath = options.output.empty() ? common.archive : options.output;
    const bool toStandardOutput = IsStandardStream(packing.OutputPath);
    packing.Compress = packing.Edition != Edition::EditionMacShareware && !options.store;
    packing.Level = options.level;
    packing.Threads = ThreadCount(options.threads);
    ProgressLine progress(ProgressWanted(common.progress, common.quiet), total, "updating: ", plan.Entries.size());
    packing.Progress = [&](std::uint64_t bytes, std::size_t entries) { progress.Reach(bytes, entries); };
    // Until here a stop ends vdk at once, as nothing is written before; from here
    // on it ends the run between writes, leaving no temporary file.
    CatchStopRequests();
    packing.StopRequested = StopRequested;
    auto write = [&](const PackOptions& writing) { return WriteArchive(writing, plan); };
    PackSummary summary = toStandardOutput ? ArchiveToStandardOutput(packing, write) : write(packing);
    progress.Finish();
    for (const auto& note : summary.Notes) output.Note(note);
    // Every entry packed from a file is named, so that a file the user did not mean
    // to give is seen.
    for (const std::uint32_t entry : summary.Packed)
        if (entry < taken.size() && !taken[entry].empty()) output.Note(taken[entry]);
    const std::size_t added = summary.Entries > oldCount ? summary.Entries - oldCount : 0;
    const std::size_t packed = summary.Present - summary.Copied;
    output.Note((toStandardOutput ? std::string("standard output") : packing.OutputPath) + ": " +
                Counted(summary.Entries, "entry", "entries") + ", " + Counted(summary.Present, "file", "files") + ": " +
                std::to_string(summary.Copied) + " copied as they were, " + std::to_string(packed) + " packed" +
                (fromFolder ? " from " + packing.InputFolder : "") +
                (added > 0 ? " (" + Counted(added, "new entry", "new entries") + ")" : "") + "; " +
                std::to_string(summary.ArchiveBytes) + " bytes");
    return somethingWrong ? 1 : 0;
}

CommandLine UpdateCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<UpdateOptions>();
    auto level = std::make_shared<std::string>("fast");
    CLI::App* command =
        vdk.add_subcommand("update", "Write an archive anew from the old one and a folder of changed and added files");
    AddArchiveOptions(command, *common);
    command->add_option(
        "select", common->selects,
        "Only these entries' files are looked at: patterns as for list (no /: a name at any depth), #N or "
        "#N-M; the others are copied");
    Repeatable(command->add_option("--exclude", common->excludes,
                                   "Files of entries that match are not looked at (repeatable)"),
               "PATTERN");
    command->add_option("-i,--input", options->input,
                        "The folder of changed and added files, found by the name list's lines (none: the "
                        "entries are only copied, or removed with --remove)");
    command->add_option("-l,--list", options->list,
                        "A new name list: its lines past the old table's end become new entries (default: "
                        "the archive's list; -: standard input)");
    command->add_option("-o,--output", options->output,
                        "Write the new archive here (default: in place of the old; -: standard output)");
    Repeatable(command->add_option("--remove", options->removes,
                                   "Leave the entries that match absent (repeatable; patterns as for list)"),
               "PATTERN");
    command->add_flag("--case-sensitive", common->caseSensitive, "Patterns tell upper from lower case");
    command->add_flag("-s,--store", options->store, "Store the files packed anew as they are");
    AddLevelOption(command, "--level", *level, "fastest, fast (the default) or best, for the files packed anew");
    command->add_flag("--force", options->force,
                      "Update a damaged archive: its sound entries are carried over, the damaged left out");
    AddThreadsOption(command, options->threads, "Threads that check and encode (default, or 0: one per core)");
    auto check = [common, options, level] {
        options->level = *CompressionLevelNamed(*level);
        if (!options->input.empty()) return;
        if (options->removes.empty())
            throw CLI::ValidationError(
                "nothing to update: -i FOLDER gives the changed and added files, "
                "--remove PATTERN the entries to leave absent");
        if (!common->selects.empty() || !options->list.empty())
            throw CLI::ValidationError(std::string(common->selects.empty() ? "-l" : "select arguments") +
                                       " choose files of -i FOLDER, which is not given");
    };
    return {command, check, [common, options] { return RunUpdate(*common, *options); }};
}

}  // namespace quarrow::vdk
