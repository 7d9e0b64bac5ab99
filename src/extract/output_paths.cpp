/*
 * Turns a name list line into an entry's folder and path. The line's components are checked before
 * a path is built from it, so a refused line throws before its folder or file is created.
 */
#include "extract/output_paths.h"

#include "platform/failure.h"
#include "platform/paths.h"

namespace quarrow {

namespace {

template <class Test>
bool AnyComponent(std::string_view line, Test test) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find_first_of("\\/", start);
        // After a trailing separator start equals the line's length, for which substr gives an
        // empty component: "a/" is tested as "a" and "".
        if (test(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

}  // namespace

bool LeavesOutputFolder(std::string_view line) {
    // Whole components are compared: "a/../b" is refused, "a..b" is not.
    return AnyComponent(line, [](std::string_view component) { return component == ".."; });
}

bool NamesADeviceComponent(std::string_view line) { return AnyComponent(line, NamesADevice); }

EntryTarget PcEntryTarget(const std::string& outputFolder, const std::string& line, std::uint32_t entry) {
    if (line.empty()) return {"", JoinPath(outputFolder, std::to_string(entry) + ".xxx")};
    if (LeavesOutputFolder(line))
        Raise<EUnsafePath>("Name list line " + std::to_string(entry) + " leaves the output folder: " + line);
    if (NamesADeviceComponent(line))
        Raise<EUnsafePath>("Name list line " + std::to_string(entry) + " names a device: " + line);
    std::string relative = NameListLineToRelativePath(line);
    std::string folderPart = FolderPart(relative);
    // A line without a folder part is written directly into the output folder.
    return {folderPart.empty() ? outputFolder : JoinPath(outputFolder, folderPart), JoinPath(outputFolder, relative)};
}

}  // namespace quarrow
