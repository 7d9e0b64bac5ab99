#include "extract/output_paths.h"

#include "platform/failure.h"
#include "platform/paths.h"

namespace quarrow {

bool LeavesOutputFolder(std::string_view line) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find_first_of("\\/", start);
        if (line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

EntryTarget PcEntryTarget(const std::string& outputFolder, const std::string& line, std::uint32_t entry) {
    if (line.empty()) return {"", JoinPath(outputFolder, std::to_string(entry) + ".xxx")};
    if (LeavesOutputFolder(line))
        Raise<EUnsafePath>("Name list line " + std::to_string(entry) + " leaves the output folder: " + line);
    std::string relative = NameListLineToRelativePath(line);
    std::string folderPart = FolderPart(relative);
    return {folderPart.empty() ? outputFolder : JoinPath(outputFolder, folderPart), JoinPath(outputFolder, relative)};
}

}  // namespace quarrow
