#include <algorithm>
#include <filesystem>
#include <set>

#include "commands.h"
#include "thread_count.h"

namespace quarrow::vdk {
namespace {

std::string Normal(const std::filesystem::path& path) { return path.lexically_normal().generic_string(); }

// Files in the input folder that no entry of the plan takes.
std::vector<std::string> LeftOut(const PackOptions& options, const PackPlan& plan) {
    std::set<std::string> taken;
    for (const PlannedEntry& entry : plan.Entries)
        if (entry.Present) taken.insert(Normal(entry.Source));
    std::vector<std::string> left;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(options.InputFolder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::string path = Normal(it->path());
        if (!taken.count(path) && Normal(options.ListPath) != path) left.push_back(path);
    }
    std::sort(left.begin(), left.end());
    return left;
}

}  // namespace

int RunPack(const PackCommandOptions& options) {
    Output output(options.quiet);
    PackPlan plan = PlanEntries(options.pack);
    std::size_t present = 0;
    for (const PlannedEntry& entry : plan.Entries) present += entry.Present;
    const bool mac = options.pack.Edition == Edition::EditionMacShareware;
    for (const std::string& file : LeftOut(options.pack, plan))
        plan.Notes.push_back(file + " is left out: " +
                             (mac ? std::string("its name is no entry number with an extension an extraction gives")
                                  : std::string("no name list line names it")));
    if (present == 0) {
        for (const auto& note : plan.Notes) output.Note(note);
        throw CannotRun("no file to pack in " + options.pack.InputFolder + ": no archive written");
    }
    PackOptions packing = options.pack;
    packing.Threads = ThreadsFor(options.threads);
    PackSummary summary = WriteArchive(packing, plan);
    for (const auto& note : summary.Notes) output.Note(note);
    output.Data(options.pack.OutputPath + ": " + std::to_string(summary.Entries) + " entries, " +
                std::to_string(summary.Present) + " files, " + std::to_string(summary.UnpackedBytes) +
                " bytes packed into " + std::to_string(summary.ArchiveBytes) + "\n");
    output.Flush();
    return 0;
}

}  // namespace quarrow::vdk
