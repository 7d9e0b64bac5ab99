/*
 * Works out the relative path an entry is written under, the form shown to the user and whether
 * the path may be used, and words the reasons for refusing one. PC entries are named by their list
 * line, Mac entries by number and extension. The path carries its verdict in Safety, which
 * RequireSafe turns into an exception.
 */
#include "quarrow/entry_paths.h"

#include <algorithm>

#include "platform/paths.h"
#include "quarrow/failure.h"

namespace quarrow {
namespace {

template <class Test>
bool AnyComponent(std::string_view line, Test test) {
    // Empty components are tested too: `a\..//b` is tried as "a", "..", "" and "b", until one
    // passes the test.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find_first_of("\\/", start);
        if (test(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// "\" and "/" both separate components for these checks, on every system.
PathSafety SafetyOf(std::string_view line) {
    // A line that meets both conditions is reported as leaving the folder.
    if (AnyComponent(line, LeavesFolder)) return PathSafety::LeavesFolder;
    if (AnyComponent(line, NamesADevice)) return PathSafety::NamesDevice;
    return PathSafety::Safe;
}

std::string DisplayForm(std::string relative) {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return relative;
}

}  // namespace

EntryPath PcEntryPath(std::string_view line, std::uint32_t entry) {
    if (line.empty()) {
        // An empty line leaves the entry without a name, so entry 12 becomes "12.xxx".
        std::string name = std::to_string(entry) + ".xxx";
        return {name, name, PathSafety::Safe};
    }
    std::string relative = NameListLineToRelativePath(line);
    // The verdict is on the line as listed, not on the converted path.
    return {relative, DisplayForm(relative), SafetyOf(line)};
}

EntryPath MacEntryPath(std::uint32_t entry, std::string_view extension) {
    std::string name = std::to_string(entry);
    name.append(extension);
    return {name, name, PathSafety::Safe};
}

namespace {

// Line 1 is entry 0's: an editor's and grep -n's count, with the entry beside it.
std::string LineOfEntry(std::uint32_t entry) {
    return "Name list line " + std::to_string(std::uint64_t{entry} + 1) + " (entry " + std::to_string(entry) + ")";
}

}  // namespace

std::string UnsafeMessage(PathSafety safety, std::uint32_t entry, std::string_view line, bool countFromOne) {
    std::string prefix = countFromOne ? LineOfEntry(entry) : "Name list line " + std::to_string(entry);
    switch (safety) {
    case PathSafety::Safe: return {};
    case PathSafety::LeavesFolder: return prefix + " leaves the output folder: " + std::string(line);
    case PathSafety::NamesDevice: return prefix + " names a device: " + std::string(line);
    }
    return {};
}

std::string UnwritableMessage(std::string_view relativePath, bool utf8, std::uint32_t entry, std::string_view line) {
    std::string prefix = LineOfEntry(entry);
    // The tests look at the path to be written; `line` is only quoted. An empty result means that
    // neither test objected.
    if (NamesAFolder(relativePath, utf8)) return prefix + " names a folder, not a file: " + std::string(line);
    for (const std::string& component : PathComponents(relativePath, utf8))
        if (NameTooLong(component, utf8))
            return prefix + " has a name longer than the system allows: " + std::string(line);
    return {};
}

void RequireSafe(const EntryPath& path, std::uint32_t entry, std::string_view line) {
    if (path.Safety != PathSafety::Safe) Raise<EUnsafePath>(UnsafeMessage(path.Safety, entry, line));
}

std::string OutputFolderFor(const std::string& archivePath) {
    std::string folder = RemoveExtension(archivePath);
    // An empty folder would put every entry at the root of the file system.
    return folder.empty() ? "." : folder;
}

}  // namespace quarrow
