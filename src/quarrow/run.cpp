#include "run.h"

#include "archive_index.h"
#include "banner.h"
#include "mac_extract.h"
#include "pc_extract.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "quarrow/archive.h"
#include "quarrow/entry_paths.h"

namespace quarrow {
namespace {

// Steps from opening the archive to the extractor's return. The archive and the
// name list are closed when it returns, before the final wait.
void ProcessArchive(const std::string& archivePath, Console& console) {
    const std::string OutputFolder = OutputFolderFor(archivePath);
    std::optional<Archive> index = ReadArchiveIndex(OpenArchiveFile(archivePath), console);
    if (!index) return;  // Mac retail
    const Archive& archive = *index;
    const Edition edition = archive.Edition();

    const quarrow::NameList NameList = quarrow::NameList::LoadFromFile(std::string(NameListFileName(edition)));
    // One level only; a folder that cannot be made shows when the first file is.
    if (!FolderExists(OutputFolder)) CreateFolder(OutputFolder);

    EntryReader reader(archive);
    const Extraction extraction{archive, reader, NameList, OutputFolder, console};
    if (edition == Edition::EditionMacShareware) ExtractMacArchive(extraction);
    else ExtractPcArchive(extraction);
}

}  // namespace

void RunQuarrow(const std::string& argumentOne, Console& console) {
    ShowBanner(console);
    if (!argumentOne.empty()) ProcessArchive(argumentOne, console);
    console.WaitForLine();
    console.Check();
}

}  // namespace quarrow
