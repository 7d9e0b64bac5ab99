// vdk update: a new archive from an old one and, when -i names it, a folder of
// changed and added files. Entries whose files are not there, or not named, or
// unchanged, are copied from the old archive as they lie; the rest are packed from
// their files.
#include "command_options.h"
#include "commands.h"
#include "platform/stop_requests.h"
#include "progress_line.h"
#include "standard_files.h"
#include "text.h"

namespace quarrow::vdk {

// Works in two stages: the block below reads the old archive and makes the plan, and what follows
// writes the new archive from that plan. Planning failures leave as exceptions before any output
// is written. Problems that planning could work around are only reported, and show in the exit
// status.
int RunUpdate(const CommonOptions& common, const UpdateOptions& options) {
    Output output(common.quiet);
    // Asked before the archive is opened, so that a terminal is refused at once and not after all
    // the planning.
    if (IsStandardStream(options.output)) RefuseTerminalForArchive();
    const bool fromFolder = !options.input.empty();
    PackOptions packing;
    UpdatePlan update;
    FolderUpdate changes;
    std::size_t oldCount = 0;
    bool somethingWrong = false;
    {
        // The session owns the opened archive and ends with this block, so it no longer holds the
        // old archive when writing starts, which by default goes to the same path. Whatever the
        // second stage needs is kept in the variables declared above.
        Session session(common, output);
        oldCount = session.archive().EntryCount();
        FolderUpdateRequest request;
        request.Folder = options.input;
        request.NameEncoding = common.encoding;
        // The lines that find the folder's files: a new list, or the archive's own.
        if (!options.list.empty()) {
            request.ListText = ListText(options.list, "-l", "name list");
            // ListPath names the list and ListText carries its contents, so a list from standard
            // input goes by words instead of a bare "-".
            request.ListPath = IsStandardStream(options.list) ? kStandardInputName : options.list;
        }
        request.Selects = common.selects;
        request.Excludes = common.excludes;
        request.Removes = options.removes;
        request.CaseSensitive = common.caseSensitive;
        UpdateCheck check;
        check.Threads = ThreadCount(options.threads);
        check.Force = options.force;
        try {
            changes = ChangesFromFolder(session.opened(), common.archive, request);
            update = PlanUpdate(session.opened(), common.archive, changes.Changes, check);
        } catch (const DamagedArchive& damaged) {
            // The exception carries one note for each problem; they are printed here, and the bare
            // throw passes the same exception on, its type unchanged, to end the command.
            for (const std::string& problem : damaged.Notes()) output.Error(problem);
            throw;
        }
        for (const std::string& problem : update.Problems) output.Error(problem);
        // Reaching this line means planning succeeded, so the update goes on; these problems and
        // unmatched patterns only turn the exit status to 1. The NotTaken notes below do not count
        // towards it.
        somethingWrong = !update.Problems.empty() || !changes.Unmatched.empty();
        for (const std::string& note : changes.Unmatched) output.Note(note);
        packing = UpdatePackOptions(session.opened(), common.archive);
    }
    for (const std::string& note : changes.NotTaken) output.Note(note);

    packing.InputFolder = options.input;
    // Without -o the new archive takes the old one's path; with "-o -" this holds "-", which the
    // next line recognises.
    packing.OutputPath = options.output.empty() ? common.archive : options.output;
    const bool toStandardOutput = IsStandardStream(packing.OutputPath);
    // -s can only turn compression off: where the options taken from the old archive already have
    // it off, it stays off without -s too.
    packing.Compress = packing.Compress && !options.store;
    packing.Level = options.level;
    packing.Threads = ThreadCount(options.threads);
    const PackPlan& plan = update.Plan;
    ProgressLine progress(ProgressWanted(common.progress, common.quiet), update.Bytes,
                          "updating: ", plan.Entries.size());
    // The callback holds `progress` by reference, so the line must outlive the write below. It
    // gets running totals, not steps, which is what Reach expects.
    packing.Progress = [&](std::uint64_t bytes, std::size_t entries) { progress.Reach(bytes, entries); };
    // Until here a stop ends vdk at once, as nothing is written before; from here
    // on it ends the run between writes, leaving no temporary file.
    CatchStopRequests();
    packing.StopRequested = StopRequested;
    // Takes its options as a parameter because ArchiveToStandardOutput passes a changed copy,
    // whose OutputPath is a temporary file; the plan is the same either way.
    auto write = [&](const PackOptions& writing) { return WriteArchive(writing, plan); };
    PackSummary summary = toStandardOutput ? ArchiveToStandardOutput(packing, write) : write(packing);
    progress.Finish();
    for (const auto& note : summary.Notes) output.Note(note);
    // Every entry packed from a file is named, so that a file the user did not mean
    // to give is seen.
    for (const std::uint32_t entry : summary.Packed)
        if (entry < changes.Taken.size() && !changes.Taken[entry].empty()) output.Note(changes.Taken[entry]);
    // The counts are unsigned, so the comparison keeps the difference from wrapping: 10 old
    // entries and 12 new ones give 2, while 12 and 10 give 0.
    const std::size_t added = summary.Entries > oldCount ? summary.Entries - oldCount : 0;
    // Present entries that were not copied came from files: 12 present and 9 copied make 3 packed.
    const std::size_t packed = summary.Present - summary.Copied;
    output.Note((toStandardOutput ? std::string("standard output") : packing.OutputPath) + ": " +
                Counted(summary.Entries, "entry", "entries") + ", " + Counted(summary.Present, "file", "files") + ": " +
                std::to_string(summary.Copied) + " copied as they were, " + std::to_string(packed) + " packed" +
                (fromFolder ? " from " + packing.InputFolder : "") +
                (added > 0 ? " (" + Counted(added, "new entry", "new entries") + ")" : "") + "; " +
                std::to_string(summary.ArchiveBytes) + " bytes");
    // Status 1 from here still means that the new archive was written, as a failed write throws
    // before this point.
    return somethingWrong ? 1 : 0;
}

CommandLine UpdateCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<UpdateOptions>();
    // The level stays text while the options are parsed; the check below turns it into the value
    // that RunUpdate reads.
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
    // Has to run after parsing and before RunUpdate, since it sets options->level as well as
    // refusing combinations that make no sense.
    auto check = [common, options, level] {
        // The result is dereferenced untested, so this relies on the option accepting only names
        // that CompressionLevelNamed knows.
        options->level = *CompressionLevelNamed(*level);
        // With a folder given, the other options may be combined freely; the tests below concern
        // only runs without -i.
        if (!options->input.empty()) return;
        if (options->removes.empty())
            throw CLI::ValidationError(
                "nothing to update: -i FOLDER gives the changed and added files, "
                "--remove PATTERN the entries to leave absent");
        // Reached only with --remove and no folder, where these arguments would have nothing to
        // choose from. When both are given, the message names the select arguments; --exclude is
        // let through.
        if (!common->selects.empty() || !options->list.empty())
            throw CLI::ValidationError(std::string(common->selects.empty() ? "-l" : "select arguments") +
                                       " choose files of -i FOLDER, which is not given");
    };
    return {command, check, [common, options] { return RunUpdate(*common, *options); }};
}

}  // namespace quarrow::vdk
