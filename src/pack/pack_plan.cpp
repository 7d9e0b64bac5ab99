/*
 * Turns an input folder and an optional name list into a plan with one item for each entry number.
 * ListLines supplies one line per entry, left empty where there is no name, and PlanEntries finds
 * the file for each. An item's position in plan.entries is its entry number, so absent entries are
 * pushed too; leaving one out would shift those behind it.
 */
#include "pack/pack_plan.h"

#include <filesystem>

#include "extract/output_paths.h"
#include "pack/pack_failure.h"
#include "platform/paths.h"
#include "platform/string_list.h"

namespace quarrow {
namespace {

const char* const kMacExtensions[] = {".xxx", ".img", ".fog", ".ter", ".til", ".snd"};

bool IsFile(const std::string& path) { return std::filesystem::is_regular_file(std::filesystem::path(path)); }

// Entry `entry` of a Mac archive without a line: the file named by its number with
// one of the extensions quarrow gives.
PlannedEntry NumberedMacFile(const std::string& folder, std::size_t entry) {
    PlannedEntry planned;
    // Goes on after a hit, so that 7.img beside 7.snd raises an error instead of one of them being
    // picked by the order of the extensions.
    for (const char* extension : kMacExtensions) {
        std::string path = JoinPath(folder, std::to_string(entry) + extension);
        if (!IsFile(path)) continue;
        if (planned.present) Raise<EPackError>("entry " + std::to_string(entry) + " has more than one file: " + planned.source + " and " + path);
        planned = {true, path};
    }
    return planned;
}

std::vector<std::string> ListLines(const PackOptions& options) {
    if (!options.listPath.empty()) {
        StringList list;
        list.LoadFromFile(options.listPath);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < list.Count(); ++i) lines.push_back(list.Item(i));
        return lines;
    }
    // No list: as many entries as the highest numbered file asks for.
    std::size_t count = 0;
    // The highest number plus one is the count: with 12.img as the highest, entries 0 to 12 are
    // planned and the gaps become absent. An empty folder gives no entries.
    for (const auto& file : std::filesystem::directory_iterator(options.inputFolder)) {
        std::string stem = file.path().stem().string();
        // Fewer than ten digits keep stoul and the addition in range. Leading zeros are refused
        // because the lookup builds names with std::to_string, which would never ask for "007".
        if (!stem.empty() && stem.size() < 10 && stem.find_first_not_of("0123456789") == std::string::npos &&
            (stem == "0" || stem[0] != '0'))
            count = std::max<std::size_t>(count, std::stoul(stem) + 1);
    }
    // All lines are empty, which sends each entry to the lookup by number.
    return std::vector<std::string>(count);
}

}  // namespace

PackPlan PlanEntries(const PackOptions& options) {
    // Checked first, so a missing folder gives this message and not the exception of
    // directory_iterator.
    if (!std::filesystem::is_directory(std::filesystem::path(options.inputFolder)))
        Raise<EPackError>("input folder " + options.inputFolder + " does not exist");
    const bool mac = options.edition == Edition::EditionMacShareware;

    PackPlan plan;
    std::vector<std::string> lines = ListLines(options);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // An empty line, from a list or made up by ListLines, means the file is named by its
        // number. Only Mac entries may have one of several extensions.
        if (line.empty()) {
            if (mac) {
                plan.entries.push_back(NumberedMacFile(options.inputFolder, i));
            } else {
                std::string path = JoinPath(options.inputFolder, std::to_string(i) + ".xxx");
                plan.entries.push_back({IsFile(path), path});
            }
            continue;
        }
        // Tested before the path is built. A refused line ends the whole plan, unlike a missing
        // file, which only leaves its entry absent.
        if (LeavesOutputFolder(line))
            Raise<EPackError>("name list line " + std::to_string(i) + " leads out of the folder: " + line);
        std::string path = JoinPath(options.inputFolder, NameListLineToRelativePath(line));
        if (!IsFile(path)) {
            // Name lists serve every archive of an edition; one archive may lack entries.
            plan.entries.push_back({false, path});
            plan.notes.push_back("no file " + path + ": entry " + std::to_string(i) + " is left absent");
            continue;
        }
        plan.entries.push_back({true, path});
        if (mac) plan.notes.push_back("entry " + std::to_string(i) + " is extracted under its number, not as " + line);
    }
    return plan;
}

}  // namespace quarrow
