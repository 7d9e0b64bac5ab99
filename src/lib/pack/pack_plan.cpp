#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "pack/grouped_notes.h"
#include "platform/charset.h"
#include "platform/paths.h"
#include "quarrow/entry_paths.h"
#include "quarrow/failure.h"
#include "quarrow/name_list.h"
#include "quarrow/pack.h"
#include "quarrow/utf8.h"

namespace quarrow {
namespace {

// A regular file's size (one look at the file); nothing for anything else.
std::optional<std::uint64_t> FileSize(const std::string& path) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(std::filesystem::path(path), error);
    if (error) return std::nullopt;
    return size;
}

bool IsFile(const std::string& path) { return FileSize(path).has_value(); }

// A present entry whose file is `path`, with the size found, or an absent one.
PlannedEntry FileEntry(std::string path) {
    const std::optional<std::uint64_t> size = FileSize(path);
    PlannedEntry planned(size.has_value(), std::move(path));
    planned.Size = size;
    return planned;
}

// Entry `entry` of a Mac archive without a line: the file named by its number with
// one of the extensions quarrow gives.
PlannedEntry NumberedMacFile(const std::string& folder, std::size_t entry) {
    PlannedEntry planned;
    for (std::string_view extension : MacExtensions) {
        PlannedEntry found = FileEntry(JoinPath(folder, std::to_string(entry) + std::string(extension)));
        if (!found.Present) continue;
        if (planned.Present)
            Raise<EPackError>("entry " + std::to_string(entry) + " has more than one file: " + planned.Source +
                              " and " + found.Source);
        planned = std::move(found);
    }
    return planned;
}

// Where line `i`'s file is below the folder: the line in the system's form, or,
// with a character set, the UTF-8 path an extraction converts it to.
std::string RelativePathOf(const std::string& line, std::size_t i, const std::string& encoding) {
    if (!encoding.empty()) {
        if (auto converted = ConvertToUtf8(PcEntryPath(line, static_cast<std::uint32_t>(i)).Display, encoding))
            return *converted;
    }
    return NameListLineToRelativePath(line);
}

std::vector<std::string> ListLines(const PackOptions& options) {
    if (options.ListText) return SplitLines(*options.ListText);
    if (!options.ListPath.empty()) return NameList::ReadInOrder(options.ListPath).Lines();
    // No list: as many entries as the highest numbered file asks for.
    std::size_t count = 0;
    for (const auto& file : std::filesystem::directory_iterator(options.InputFolder)) {
        std::string stem = file.path().stem().string();
        if (!stem.empty() && stem.size() < 10 && stem.find_first_not_of("0123456789") == std::string::npos &&
            (stem == "0" || stem[0] != '0'))
            count = std::max<std::size_t>(count, std::stoul(stem) + 1);
    }
    return std::vector<std::string>(count);
}

// The bytes a text editor may put before a list's first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The character set the PC editions' lists are written in.
constexpr const char* kGameCharset = "cp1252";

// For a line that names no file, where the line is no UTF-8: the file that the
// folder has under the name the game's character set gives the line, if any.
std::optional<std::string> FileInGameCharset(const std::string& line, std::size_t i, const PackOptions& options) {
    if (!options.NameEncoding.empty() || IsValidUtf8(line) || !CharsetKnown(kGameCharset)) return std::nullopt;
    std::string path = JoinPath(options.InputFolder, RelativePathOf(line, i, kGameCharset));
    if (!IsFile(path)) return std::nullopt;
    return path;
}

std::string Normal(const std::filesystem::path& path) { return path.lexically_normal().generic_string(); }

// Every regular file below `folder`, by the path that `folder` as given leads to.
std::vector<std::filesystem::path> FilesBelow(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    return files;
}

std::string MacExtensionList() {
    std::string list;
    for (std::string_view extension : MacExtensions) list.append(list.empty() ? "" : ", ").append(extension);
    return list;
}

}  // namespace

std::vector<std::string> LeftOutNotes(const PackOptions& options, const PackPlan& plan) {
    std::set<std::string> taken;
    for (const PlannedEntry& entry : plan.Entries)
        if (entry.Present) taken.insert(Normal(entry.Source));
    std::vector<std::string> left;
    for (const std::filesystem::path& file : FilesBelow(options.InputFolder)) {
        std::string path = Normal(file);
        if (!taken.count(path) && Normal(options.ListPath) != path) left.push_back(path);
    }
    std::sort(left.begin(), left.end());
    const std::string why =
        options.Edition == Edition::EditionMacShareware
            ? "its name is no entry number with an extension an extraction gives (" + MacExtensionList() + ")"
            : std::string("no name list line names it");
    for (std::string& path : left) path += " is left out: " + why;
    return left;
}

NameList NameListForFolder(const std::string& folder) {
    std::vector<std::string> lines;
    for (const std::filesystem::path& file : FilesBelow(folder)) {
        std::string line = file.lexically_relative(folder).generic_string();
        std::replace(line.begin(), line.end(), '/', '\\');
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    return NameList(std::move(lines));
}

PackPlan PlanEntries(const PackOptions& options) {
    if (!std::filesystem::is_directory(std::filesystem::path(options.InputFolder)))
        Raise<EPackError>("input folder " + options.InputFolder + " does not exist");
    const bool mac = options.Edition == Edition::EditionMacShareware;
    if (!options.NameEncoding.empty() && !CharsetKnown(options.NameEncoding))
        Raise<EPackError>("unknown character set " + options.NameEncoding);

    PackPlan plan;
    std::vector<std::string> lines = ListLines(options);
    if (!lines.empty() && lines[0].starts_with(kByteOrderMark))
        plan.Notes.push_back(options.ListPath +
                             " begins with a byte order mark: entry 0's name holds it, as the game reads the list");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            if (mac) {
                plan.Entries.push_back(NumberedMacFile(options.InputFolder, i));
            } else {
                plan.Entries.push_back(FileEntry(JoinPath(options.InputFolder, std::to_string(i) + ".xxx")));
            }
            continue;
        }
        if (PcEntryPath(line, static_cast<std::uint32_t>(i)).Safety == PathSafety::LeavesFolder)
            Raise<EPackError>("name list line " + std::to_string(i + 1) + " (entry " + std::to_string(i) +
                              ") leads out of the folder: " + line);
        PlannedEntry planned = FileEntry(JoinPath(options.InputFolder, RelativePathOf(line, i, options.NameEncoding)));
        const std::string& path = planned.Source;
        if (!planned.Present) {
            // Name lists serve every archive of an edition; one archive may lack entries.
            plan.Entries.push_back(planned);
            plan.Missing.push_back(static_cast<std::uint32_t>(i));
            std::string note = "no file " + path + ": entry " + std::to_string(i) + " is left absent";
            if (const auto found = FileInGameCharset(line, i, options)) {
                note += " (" + *found + " is its line read as " + kGameCharset + ")";
                plan.SuggestedEncoding = kGameCharset;
            }
            plan.Notes.push_back(std::move(note));
            continue;
        }
        if (mac) plan.Notes.push_back("entry " + std::to_string(i) + " is extracted under its number, not as " + line);
        plan.Entries.push_back(std::move(planned));
    }
    return plan;
}

}  // namespace quarrow

namespace quarrow {

PackPlan PlanPack(const PackOptions& options) {
    PackPlan plan = PlanEntries(options);
    for (std::string& note : LeftOutNotes(options, plan)) plan.Notes.push_back(std::move(note));
    GroupNotes(plan.Notes, " is extracted under its number, not as ",
               "entries are extracted under their numbers, not as their list lines");
    GroupNotes(plan.Notes, " is left out: ", "files are left out for the same reason");
    if (plan.Present() == 0)
        throw NothingToPack("no file to pack in " + options.InputFolder + ": no archive written", plan.Notes);
    return plan;
}

}  // namespace quarrow
