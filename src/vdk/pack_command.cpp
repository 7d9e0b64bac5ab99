#include <filesystem>

#include "commands.h"
#include "platform/file_stream.h"
#include "progress_line.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

std::string Normal(const std::filesystem::path& path) { return path.lexically_normal().generic_string(); }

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
    output.Flush();
    for (const auto& note : plan.Notes) output.Note(note);
    output.Note("nothing written (--dry-run): " + Counted(plan.Entries.size(), "entry", "entries") + ", " +
                Counted(present, "file", "files") + ", " + Bytes(total));
    return 0;
}

}  // namespace

int RunPack(const PackCommandOptions& options) {
    Output output(options.quiet);
    const std::string& list = options.pack.ListPath;
    if (!list.empty() && !FileStream::WhyNotReadable(list).empty())
        throw CannotRun(CannotOpenMessage("name list", list));
    PackPlan plan;
    try {
        plan = PlanPack(options.pack);
    } catch (const NothingToPack& nothing) {
        for (const auto& note : nothing.Notes()) output.Note(note);
        throw CannotRun(nothing.Message());
    }
    const std::size_t present = plan.Present();
    std::uint64_t total = 0;
    for (const PlannedEntry& entry : plan.Entries) {
        std::error_code error;
        if (entry.Present) total += std::filesystem::file_size(entry.Source, error);
    }
    if (options.dryRun) return DryRun(plan, present, total, output);
    if (!options.pack.BasePath.empty()) {
        if (!FileStream::WhyNotReadable(options.pack.BasePath).empty())
            throw CannotRun(CannotOpenMessage("archive", options.pack.BasePath));
        UseBase(options.pack, plan);
    }
    PackOptions packing = options.pack;
    packing.Threads = ThreadCount(options.threads);
    ProgressLine progress(ProgressWanted(options.progress), total, "packing: ", present);
    packing.Progress = [&](std::uint64_t bytes, std::size_t entries) { progress.Reach(bytes, entries); };
    PackSummary summary = WriteArchive(packing, plan);
    progress.Finish();
    for (const auto& note : summary.Notes) output.Note(note);
    output.Note(options.pack.OutputPath + ": " + Counted(summary.Entries, "entry", "entries") + ", " +
                Counted(summary.Present, "file", "files") + ", " + Bytes(summary.UnpackedBytes) + " packed into " +
                Bytes(summary.ArchiveBytes) +
                (options.pack.BasePath.empty()
                     ? ""
                     : " (" + std::to_string(summary.Copied) + " entries copied from " + options.pack.BasePath + ")"));
    return 0;
}

}  // namespace quarrow::vdk
