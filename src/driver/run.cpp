#include "driver/run.h"

#include "archive/entry_index.h"
#include "driver/banner.h"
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

void RunQuarrow(const std::string& argumentOne, Console& console) {
    ShowBanner(console);
    if (!argumentOne.empty()) {
        const std::string OutputFolder = OutputFolderFor(argumentOne);
        auto ArchiveStream = FileStream::OpenRead(argumentOne);
        EntryIndex index;
        const Edition edition = ReadArchiveIndex(*ArchiveStream, console, index);
        if (edition != Edition::EditionMacRetail) {
            StringList NameList;
            NameList.LoadFromFile(edition == Edition::EditionDemo ? "Demo.txt" : "Retail.txt");
            // One level only; a folder that cannot be made shows when the first file is.
            if (!FolderExists(OutputFolder)) CreateFolder(OutputFolder);
        }
    }
    console.WaitForLine();
    console.Check();
}

}  // namespace quarrow
