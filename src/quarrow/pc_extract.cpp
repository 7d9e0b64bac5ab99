/*
 * Gives WalkEntries a callback that turns an entry's name-list line into its output path and makes
 * the folder for it.
 */
#include "pc_extract.h"

#include "platform/paths.h"

namespace quarrow {

void ExtractPcArchive(const Extraction& run) {
    WalkEntries(run, [&](std::uint32_t i) {
        // The list is consulted before anything of the entry exists.
        const std::string& line = run.nameList.Line(i);
        EntryPath path = PcEntryPath(line, i);
        // Stands before ForceFolders, so that a path refused here has made no folder.
        RequireSafe(path, i, line);
        std::string folderPart = FolderPart(path.Relative);
        std::string folder = folderPart.empty() ? run.outputFolder : JoinPath(run.outputFolder, folderPart);
        if (!line.empty() && !FolderExists(folder)) ForceFolders(folder);
        return JoinPath(run.outputFolder, path.Relative);
    });
}

}  // namespace quarrow
