#include "driver/run.h"

#include "archive/entry_index.h"
#include "driver/banner.h"
#include "extract/mac_extract.h"
#include "extract/pc_extract.h"
#include "platform/console.h"
#include "platform/file_stream.h"
#include "platform/paths.h"
#include "platform/string_list.h"

namespace quarrow {

std::string OutputFolderFor(const std::string& archivePath) {
    std::string folder = RemoveExtension(archivePath);
    // An empty folder would put every entry at the root of the file system.
    return folder.empty() ? "." : folder;
}

namespace {

// Steps from opening the archive to the extractor's return. The archive and the
// name list are closed when it returns, before the final wait.
void ProcessArchive(const std::string& archivePath, Console& console) {
    const std::string OutputFolder = OutputFolderFor(archivePath);
    auto ArchiveStream = FileStream::OpenRead(archivePath);
    EntryIndex index;
    const Edition edition = ReadArchiveIndex(*ArchiveStream, console, index);
    if (edition == Edition::EditionMacRetail) return;

    StringList NameList;
    NameList.LoadFromFile(edition == Edition::EditionDemo ? "Demo.txt" : "Retail.txt");
    // One level only; a folder that cannot be made shows when the first file is.
    if (!FolderExists(OutputFolder)) CreateFolder(OutputFolder);

    const Extraction extraction{*ArchiveStream, index, edition, NameList, OutputFolder, console};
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
