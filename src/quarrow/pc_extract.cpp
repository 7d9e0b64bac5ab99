#include "pc_extract.h"

#include "platform/paths.h"
#include "quarrow/file_sink.h"
#include "progress.h"

namespace quarrow {

void ExtractPcArchive(const Extraction& run) {
    const Archive& archive = run.archive;
    BeginProgress(run.console);
    for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
        if (archive.IsPresent(i)) {
            // The list is consulted before anything of the entry exists.
            const std::string& line = run.nameList.Line(i);
            EntryPath path = PcEntryPath(line, i);
            RequireSafe(path, i, line);
            std::string folderPart = FolderPart(path.Relative);
            std::string folder = folderPart.empty() ? run.outputFolder : JoinPath(run.outputFolder, folderPart);
            if (!line.empty() && !FolderExists(folder)) ForceFolders(folder);

            FileSink output(JoinPath(run.outputFolder, path.Relative));
            run.reader.Read(i, output);
            output.Close();
        }
        ShowProgress(run.console, i + 1, archive.EntryCount());
    }
    EndProgress(run.console);
}

}  // namespace quarrow
