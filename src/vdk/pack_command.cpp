/*
 * Declares the options of vdk pack, checks them and runs the command. PackCommandLine ties the
 * parser to a shared PackCommandOptions and returns a check and a run function; the check must
 * come first, as it fills in the edition, the compression and the level. RunPack then reads the
 * name list, has PlanPack settle which file fills each entry, and either prints that plan for
 * --dry-run or writes the archive from it, to a file or to standard output. Both ways end in
 * MissingFilesStatus, which decides between exit status 0 and 1.
 */
#include <algorithm>
#include <filesystem>

#include "command_options.h"
#include "commands.h"
#include "platform/file_stream.h"
#include "platform/stop_requests.h"
#include "progress_line.h"
#include "standard_files.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

// One spelling for a path, worked out from the text alone without asking the disk: "a/./b/../c"
// becomes "a/c", with forward slashes on every system.
std::string Normal(const std::filesystem::path& path) { return path.lexically_normal().generic_string(); }

// The exact count, with a rounded size added from 1024 bytes up; below that the rounded form would
// say nothing more.
std::string Bytes(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes") + (n < 1024 ? "" : " (" + HumanSize(n) + ")");
}

// The plan: "#N FILE" for each entry, "#N absent" for one without a file; the
// notes and a count on standard error.
int DryRun(const PackPlan& plan, std::size_t present, std::uint64_t total, Output& output) {
    std::string lines;
    for (std::size_t i = 0; i < plan.Entries.size(); ++i) {
        const PlannedEntry& entry = plan.Entries[i];
        lines
            .append(EscapeControls(
                EntryLabel(static_cast<std::uint32_t>(i), entry.Present ? Normal(entry.Source) : "absent")))
            .append(1, '\n');
    }
    output.Data(lines);
    // Flushed before the first note, so that the plan comes ahead of the notes when both streams
    // go to the same terminal.
    output.Flush();
    for (const auto& note : plan.Notes) output.Note(note);
    output.Note("nothing written (--dry-run): " + Counted(plan.Entries.size(), "entry", "entries") + ", " +
                Counted(present, "file", "files") + ", " + Bytes(total));
    return 0;
}

// Lines that name no file leave their entries absent, as the format allows; but
// most often the list is in another character set or the folder is not the one
// meant, so it is said even under -q, and the exit status is 1 unless asked.
int MissingFilesStatus(const PackPlan& plan, const PackCommandOptions& options, Output& output) {
    // The status is 0 as well when lines name no file but --allow-missing was given; the message
    // is then left out too.
    if (plan.Missing.empty() || options.allowMissing) return 0;
    output.Error(
        Counted(plan.Missing.size(), "name list line names", "name list lines name") + " no file: left absent" +
        (plan.SuggestedEncoding.empty() ? std::string()
                                        : "; --name-encoding " + plan.SuggestedEncoding + " finds some of them") +
        " (--allow-missing when that is meant)");
    return 1;
}

}  // namespace

int RunPack(const PackCommandOptions& options) {
    Output output(options.quiet);
    // A copy, because the list's text and a replaced list path go into it. options.pack keeps the
    // paths as the user typed them, and the summary at the end shows those.
    PackOptions planning = options.pack;
    if (!planning.ListPath.empty()) {
        // The list is read while ListPath may still be "-"; only afterwards does the name for
        // standard input take its place. Swapped, ListText would be given that name as a path.
        planning.ListText = ListText(planning.ListPath, "-l", "name list");
        if (IsStandardStream(planning.ListPath)) planning.ListPath = kStandardInputName;
    }
    const bool toStandardOutput = IsStandardStream(planning.OutputPath);
    // Refused before any planning, so the user does not wait for it. A dry run may go to a
    // terminal, since it prints only the plan.
    if (toStandardOutput && !options.dryRun) RefuseTerminalForArchive();
    PackPlan plan;
    try {
        plan = PlanPack(planning);
    } catch (const NothingToPack& nothing) {
        // The notes travel in the exception and would be lost with it, so they are written before
        // the failure is passed on as CannotRun.
        for (const auto& note : nothing.Notes()) output.Note(note);
        throw CannotRun(nothing.Message());
    }
    const std::size_t present = plan.Present();
    // Serves the dry run's count and the progress line. The summary of a real run takes its sizes
    // from what WriteArchive returns.
    std::uint64_t total = 0;
    for (const PlannedEntry& entry : plan.Entries) {
        std::error_code error;
        if (entry.Present) total += std::filesystem::file_size(entry.Source, error);
    }
    // DryRun returns 0, so the status is that of the missing files, the same as a completed real
    // run would give for this plan. The return comes before the base is looked at: a dry run does
    // not report an unreadable --base.
    if (options.dryRun)
        return std::max(DryRun(plan, present, total, output), MissingFilesStatus(plan, options, output));
    if (!planning.BasePath.empty()) {
        if (!FileStream::WhyNotReadable(planning.BasePath).empty())
            throw CannotRun(CannotOpenMessage("archive", planning.BasePath));
        // Must come before the write, which works from this same plan.
        UseBase(planning, plan);
    }
    PackOptions packing = planning;
    packing.Threads = ThreadCount(options.threads);
    // Counts the files present, not all entries: an absent entry has no file to pack.
    ProgressLine progress(ProgressWanted(options.progress, options.quiet), total, "packing: ", present);
    packing.Progress = [&](std::uint64_t bytes, std::size_t entries) { progress.Reach(bytes, entries); };
    // Ctrl+C and SIGTERM end the run between writes, leaving no temporary file.
    CatchStopRequests();
    packing.StopRequested = StopRequested;
    // The options are a parameter, so that ArchiveToStandardOutput can call this with options of
    // its own while the plan stays the same.
    auto write = [&](const PackOptions& writing) { return WriteArchive(writing, plan); };
    PackSummary summary = toStandardOutput ? ArchiveToStandardOutput(packing, write) : write(packing);
    // Clears the line first, or the first note would be written onto the end of it.
    progress.Finish();
    for (const auto& note : summary.Notes) output.Note(note);
    output.Note((toStandardOutput ? std::string("standard output") : options.pack.OutputPath) + ": " +
                Counted(summary.Entries, "entry", "entries") + ", " + Counted(summary.Present, "file", "files") + ", " +
                Bytes(summary.UnpackedBytes) + " packed into " + Bytes(summary.ArchiveBytes) +
                (options.pack.BasePath.empty()
                     ? ""
                     : " (" + std::to_string(summary.Copied) + " entries copied from " + options.pack.BasePath + ")"));
    // The archive is complete by now; status 1 for missing files does not take it back.
    return MissingFilesStatus(plan, options, output);
}

namespace {

// Called from the check, so an unknown name is reported as a mistake in the options, before any
// file is read.
Edition ParseEdition(const std::string& name) {
    if (const std::optional<Edition> edition = WritableEditionKeyed(name)) return *edition;
    throw CLI::ValidationError("--edition",
                               "unknown edition '" + name + "' (demo, pc-shareware, pc-retail or mac-shareware)");
}

}  // namespace

CommandLine PackCommandLine(CLI::App& vdk) {
    // The parser fills these in after this function has returned; the two functions in the
    // returned CommandLine share them and keep them alive.
    auto options = std::make_shared<PackCommandOptions>();
    auto edition = std::make_shared<std::string>();
    auto level = std::make_shared<std::string>("fast");
    auto store = std::make_shared<bool>(false);
    auto compress = std::make_shared<bool>(false);
    CLI::App* command = vdk.add_subcommand("pack", "Write an archive from a folder of files and a name list");
    command->add_option("-e,--edition", *edition, "demo, pc-shareware, pc-retail or mac-shareware")->required();
    command->add_option("-i,--input", options->pack.InputFolder, "The folder that holds the entries' files")
        ->required();
    // Not marked required for the parser, because that depends on the edition; the check decides.
    // The same goes for --output, which a dry run can do without.
    command->add_option("-l,--list", options->pack.ListPath,
                        "The name list: line N is entry N's path below the folder (required but for mac-shareware, "
                        "whose entries are then the files named N.ext; -: standard input)");
    command->add_option("-o,--output", options->pack.OutputPath,
                        "The archive to write; it appears only once complete (required but with --dry-run; -: "
                        "standard output)");
    command->add_option("--base", options->pack.BasePath,
                        "An older archive of the edition: entries whose files are unchanged are copied from it "
                        "as they lie");
    command->add_flag("--allow-missing", options->allowMissing,
                      "List lines that name no file leave their entries absent with exit status 0 (else 1)");
    command->add_flag("--dry-run", options->dryRun,
                      "Print which file each entry comes from, and the notes; write nothing");
    command->add_option("--name-encoding", options->pack.NameEncoding,
                        "The character set of the list's lines: files are looked for under the UTF-8 names "
                        "that vdk extract with the same --name-encoding writes");
    command->add_flag("-s,--store", *store, "Store the entries as they are");
    command->add_flag("-c,--compress", *compress, "Compress demo and PC entries (the default)");
    AddLevelOption(command, "--level", *level,
                   "fastest (one candidate a position), fast (a shallow search, the default) or best (optimal "
                   "parsing)");
    // -L is lower case in extract, as in unzip; here it stays the level, unshown, for older scripts.
    AddLevelOption(command, "-L", *level, "")->group("");
    command->add_flag("-q,--quiet", options->quiet, "No notes and no summary on standard error");
    AddProgressOption(command, options->progress);
    AddThreadsOption(command, options->threads,
                     "Threads that encode (default, or 0: one per core; the archive is the same)");
    auto check = [options, edition, level, store, compress] {
        PackOptions& pack = options->pack;
        // Comes first, as the checks on --compress and --list depend on the edition.
        pack.Edition = ParseEdition(*edition);
        const bool mac = pack.Edition == Edition::EditionMacShareware;
        // Holds for every edition. For mac-shareware --store alone is accepted, as its entries are
        // raw anyway.
        if (*store && *compress) throw CLI::ValidationError("--store and --compress exclude each other");
        if (mac && *compress)
            throw CLI::ValidationError("mac-shareware archives hold their entries raw: --compress does not apply");
        if (!mac && pack.ListPath.empty()) throw CLI::ValidationError("--list is required for this edition");
        if (!options->dryRun && pack.OutputPath.empty())
            throw CLI::ValidationError("--output is required (or --dry-run, which writes nothing)");
        // For pc-retail this is true without flags and with -c, and false with -s; for
        // mac-shareware it is false whatever the flags. So -c only states the default.
        pack.Compress = !mac && !*store;
        pack.Level = *CompressionLevelNamed(*level);
    };
    return {command, check, [options] { return RunPack(*options); }};
}

}  // namespace quarrow::vdk
