// vdk extract: the library's extraction of the selected entries below an output
// folder, told on standard output and standard error.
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

// Keeps errors and notes in the order the plan collected them. RunExtract calls this before it
// tests for a collision refusal, whose text points the user to what is printed here.
void Tell(Output& output, const std::vector<ExtractMessage>& messages) {
    for (const ExtractMessage& message : messages) {
        if (message.Error) output.Error(message.Text);
        else output.Note(message.Text);
    }
}

// What --dry-run prints: what each entry would do to the folder.
int DryRun(const ExtractionPlan& plan, const std::string& folderPath, const OutputFolderOptions& folderOptions,
           bool keep, Output& output) {
    // Rises to 1 where something in the folder stands in an entry's way. Refused entries leave it
    // alone: RunExtract takes the larger of this and the plan's own status.
    int status = 0;
    std::error_code error;
    std::unique_ptr<OutputFolder> folder;
    // With no folder on disk yet there is nothing to probe: the pointer stays null and each entry
    // that is not refused is told as "create". The error_code overload makes a failed lookup count
    // as no folder instead of throwing.
    if (std::filesystem::is_directory(folderPath, error))
        folder = std::make_unique<OutputFolder>(folderPath, folderOptions);
    for (const ExtractItem& item : plan.Items) {
        // Settled before the probe, so a refused target is not looked up on disk.
        if (item.Refused) {
            // An entry with a reason in Unwritable() is "refused", one refused without it is
            // "unsafe". Both labels are padded to eight characters, as wide as a seven-letter
            // action and its space, so the paths line up.
            const char* label = item.Entry->Unwritable().empty() ? "unsafe  " : "refused ";
            output.Data(label + EscapeControls(item.Target.Path) + "\n");
            continue;
        }
        const OutputFolder::Existing existing =
            folder ? folder->Probe(item.Target.Components) : OutputFolder::Existing::Nothing;
        std::string action;
        switch (existing) {
        case OutputFolder::Existing::Nothing: action = "create "; break;
        // --keep decides what happens to a file that is there, so the same probe result gives two
        // different words.
        case OutputFolder::Existing::File: action = keep ? "keep   " : "replace"; break;
        case OutputFolder::Existing::Folder:
        case OutputFolder::Existing::Blocked: action = "blocked"; break;
        }
        if (existing == OutputFolder::Existing::Folder || existing == OutputFolder::Existing::Blocked) status = 1;
        output.Data(action + " " + EscapeControls(item.Target.Path) + "\n");
    }
    return status;
}

// The folder beside the archive may be one the user cannot write to (a game's
// folder on a read-only medium, say): the way out is named.
const std::string kElsewhere = " (-o DIR writes elsewhere)";

// Hands back the status of the callable. Only EFCreateError is caught, and it is passed on
// unchanged when -o was given, since the hint would then advise what the user has already done.
// Otherwise it becomes a CannotRun whose message ends with the hint.
template <class Run>
int WithHintElsewhere(const ExtractCommandOptions& options, Run&& run) {
    try {
        return run();
    } catch (const EFCreateError& failure) {
        if (!options.outputFolder.empty()) throw;
        throw CannotRun(failure.Message() + kElsewhere);
    }
}

}  // namespace

// Plans first and acts afterwards: the plan's messages and the collision refusal come before any
// writing, then one of three branches runs: dry run, space refusal or extraction. Statuses are
// mostly joined with std::max, so a plan status of 1 and an extraction that returns 0 still end as
// 1.
int RunExtract(const CommonOptions& common, const ExtractCommandOptions& options) {
    Output output(common.quiet);
    Session session(common, output);
    // Without -o, data/base.vdk is written below data/base.
    const std::string folder = options.outputFolder.empty() ? OutputFolderFor(common.archive) : options.outputFolder;
    // "noext": cutting the extension leaves the archive's own path.
    if (options.outputFolder.empty() && folder == common.archive)
        throw CannotRun(common.archive + " has no extension to cut for the output folder: give one with -o DIR");
    // The same object goes to Entries and, at the end, to ReportUnmatched, so it has to live
    // through the whole run.
    Selection selection(common.selects, common.excludes, common.caseSensitive);
    // Checking each entry as it is written finds the overlaps.
    const std::vector<ListedEntry> entries = session.Entries(selection, Session::Flags::WithoutOverlaps);
    // A copy, because the options are const and the requested thread count (0: one per core) has
    // to be resolved before planning.
    ExtractOptions rule = options.rule;
    rule.Threads = ThreadCount(options.threads);
    const ExtractionPlan plan = PlanExtraction(session.opened(), entries, rule);
    Tell(output, plan.Messages);
    // Tested ahead of the dry run as well, so a refused plan ends with status 1 and no listing.
    if (const std::optional<ExtractFailure> refusal = CollisionRefusal(plan, rule)) {
        output.Error(refusal->Message + " (see above; --collisions=warn or rename)");
        return 1;
    }
    int status = plan.Status;
    if (options.dryRun) {
        status =
            std::max(status, DryRun(plan, folder, {rule.FollowLinks, !common.encoding.empty()}, rule.Keep, output));
    } else if (const std::optional<ExtractFailure> shortfall =
                   options.force ? std::nullopt : SpaceShortfall(plan, folder)) {
        // --force is offered for a full disk alone. Any other shortfall gets the -o hint, and that
        // only when the folder was the default one.
        output.Error(shortfall->Message + (shortfall->Kind == "EDiskFull" ? " (--force writes them anyway)"
                                           : options.outputFolder.empty() ? kElsewhere
                                                                          : ""));
        // Replaces the plan's status, since nothing was written: 2 says that the command could not
        // run.
        status = 2;
    } else {
        std::uint64_t files = 0;
        // The negated flag adds 1 or 0, so refused items stay out of the count: 10 items with 2
        // refused give 8 files.
        for (const ExtractItem& item : plan.Items) files += !item.Refused;
        ProgressLine progress(session.ShowProgress(), plan.Bytes(), "extracting: ", files);
        // The lambdas capture locals by reference, which holds because RunExtraction is called and
        // returns inside this statement.
        const int written = WithHintElsewhere(options, [&] {
            return RunExtraction(
                session.opened(), plan, folder, rule,
                [&](const ExtractItem& item, const ExtractOutcome& outcome) {
                    // Entries with another outcome print no path here; their messages, if there
                    // are some, tell what happened.
                    if (options.verbose && outcome.What == ExtractOutcome::Result::Written)
                        output.Data(EscapeControls(item.Target.Path) + "\n");
                    for (const ExtractMessage& message : outcome.Messages) {
                        // Ends the progress line first, so that the message does not land in the
                        // middle of it.
                        progress.Finish();
                        if (message.Error) output.Error(message.Text);
                        else output.Note(message.Text);
                    }
                },
                [&](std::uint64_t bytes, std::uint64_t done) { progress.Reach(bytes, done); }, StopRequested);
        });
        status = std::max(status, written);
    }
    // Sends the printed paths on their way before unmatched patterns are reported.
    output.Flush();
    // A pattern that matched nothing raises 0 to 1 but leaves a 2 as it is.
    if (session.ReportUnmatched(selection)) status = std::max(status, 1);
    return status;
}

// CLI11 keeps references to the option variables and fills them while parsing, after this function
// has returned. They therefore live in shared pointers, which the check and run callbacks copy and
// so keep alive. A new option variable has to be captured by one of the two.
CommandLine ExtractCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<ExtractCommandOptions>();
    auto filesFrom = std::make_shared<std::vector<std::string>>();
    auto collisions = std::make_shared<std::string>("warn");
    auto overwrite = std::make_shared<bool>(false);
    CLI::App* command =
        vdk.add_subcommand("extract", "Write the selected entries below a folder, each file whole or not at all")
            ->alias("x");
    AddArchiveOptions(command, *common);
    AddSelectOptions(command, *common);
    command->add_option("-o,--output", options->outputFolder,
                        "The folder to write into (default: the archive's path without its extension)");
    Repeatable(command->add_option("-T,--files-from", *filesFrom,
                                   "Read SELECT arguments from a file, one a line (repeatable; -: standard input)"),
               "FILE");
    command->add_flag("--overwrite", *overwrite, "Replace files that are there (the default)");
    // excludes() looks the other option up by name, so --overwrite has to be added before this
    // line.
    command->add_flag("-k,--keep", options->rule.Keep, "Leave files that are there alone")->excludes("--overwrite");
    command->add_flag("--dry-run", options->dryRun, "Say what would be created, replaced or kept; write nothing");
    command
        ->add_option("--collisions", *collisions,
                     "Entries that meet at one file (also in case only): warn (later over earlier), "
                     "rename (the later one gets \" (2)\"), error (write nothing)")
        ->check(OneOf({"warn", "rename", "error"}))
        ->type_name("warn|rename|error");
    command->add_flag("-L,--lowercase", options->rule.Lowercase, "Write every path in lower case");
    command->add_flag("-j,--junk-paths", options->rule.JunkPaths,
                      "Write every entry into the folder by its file name alone");
    command->add_flag("-v,--verbose", options->verbose, "Print each path as it is written");
    command->add_flag("--force", options->force,
                      "Write even when the entries make more bytes than the output folder's disk has free");
    command->add_flag("--follow-links", options->rule.FollowLinks,
                      "Follow symbolic links found inside the output folder (not followed by default)");
    AddThreadsOption(command, options->threads,
                     "Threads that write files (default, or 0: one per core; the files and the report are the same)");
    // --overwrite is the default said aloud; its flag lives as long as the command line.
    auto check = [options, collisions, overwrite] {
        static_cast<void>(*overwrite);
        // The OneOf check has already limited the word to three values, so the last arm stands for
        // "warn".
        options->rule.Collisions = *collisions == "rename"  ? CollisionMode::Rename
                                   : *collisions == "error" ? CollisionMode::Error
                                                            : CollisionMode::Warn;
    };
    auto run = [common, options, filesFrom] {
        // The lists are read when the command runs, not while it is checked. Their lines join the
        // SELECT arguments from the command line, and RunExtract builds one selection from both.
        for (const std::string& file : *filesFrom) {
            std::vector<std::string> arguments = IsStandardStream(file)
                                                     ? SelectArgumentsFromText(ListFromStandardInput("-T"))
                                                     : SelectArgumentsFromFile(file);
            for (std::string& argument : arguments) common->selects.push_back(std::move(argument));
        }
        // Ctrl+C and SIGTERM end the run between writes, leaving no temporary file.
        CatchStopRequests();
        return RunExtract(*common, *options);
    };
    return {command, check, run};
}

}  // namespace quarrow::vdk
