/*
 * Recognises an archive's edition and loads its entry table, writing console lines as each fact
 * becomes known. A Mac retail archive ends the work before its table is opened. The two formatting
 * functions only build text and leave the printing to ReadArchiveIndex.
 */
#include "archive_index.h"

#include "platform/console.h"

namespace quarrow {

std::string_view EditionLine(Edition edition) {
    switch (edition) {
    case Edition::EditionDemo: return "Prerelease Demo detected!";
    case Edition::EditionPcRetail: return "PC Retail Version detected!";
    case Edition::EditionPcShareware: return "PC Shareware Version detected!";
    case Edition::EditionMacRetail: return "Mac Retail Version detected!";
    case Edition::EditionMacShareware: return "Mac Shareware Version detected!";
    }
    return {};
}

// The share is rounded down: 2 of 3 entries shows 66%. The product is taken in 64 bits, since from
// 42949673 present entries on it would overflow 32.
std::string ActualFilesLine(std::uint32_t presentCount, std::uint32_t entryCount) {
    // An empty table has no share to speak of; it shows 0%.
    std::uint64_t percent = entryCount == 0 ? 0 : std::uint64_t{presentCount} * 100 / entryCount;
    return "Actual files: " + std::to_string(presentCount) + " (" + std::to_string(percent) + "%)";
}

std::optional<Archive> ReadArchiveIndex(std::unique_ptr<ArchiveSource> archiveStream, Console& console) {
    const Edition edition = Archive::DetectEdition(*archiveStream);
    console.WriteLine(EditionLine(edition));
    if (edition == Edition::EditionMacRetail) {
        console.WriteLine("Not yet implemented. Program will close now.");
        return std::nullopt;
    }
    // Detection only borrowed the source; from here the archive owns it, so archiveStream must not
    // be used again.
    Archive archive = Archive::Open(std::move(archiveStream));
    console.WriteLine("File entries: " + std::to_string(archive.EntryCount()));
    console.WriteLine(ActualFilesLine(archive.PresentCount(), archive.EntryCount()));
    console.WriteLine();
    return archive;
}

}  // namespace quarrow
