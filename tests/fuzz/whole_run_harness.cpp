#include <filesystem>
#include <map>

#include "archive_index.h"
#include "extraction.h"
#include "fuzz/archive_facts.h"
#include "fuzz/check.h"
#include "fuzz/harnesses.h"
#include "fuzz/input_reader.h"
#include "fuzz/scratch_folder.h"
#include "mac_extract.h"
#include "pc_extract.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "quarrow/entry_reader.h"
#include "quarrow/failure.h"
#include "support/memory_streams.h"

namespace quarrow::fuzz {
namespace {

// Larger tables are read through the library alone: a full run prints eight bytes
// of progress per table entry, which is specified, only slow.
constexpr std::uint32_t kLargestRunCount = 100000;
constexpr std::uint64_t kLargestWrite = 8 << 20;
const std::string kSentinelText = "the sentinel beside the output folder";

// Everything in the scratch folder must be one of the run's own inputs or lie
// inside the output folder, and the sentinel must be as it was.
void CheckNothingEscaped(const std::filesystem::path& root, std::uint64_t bound) {
    std::uint64_t written = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        std::string relative = std::filesystem::relative(it->path(), root).generic_string();
        bool input = relative == "in.vdk" || relative == "list.txt" || relative == "sentinel";
        bool inside = relative == "in" || relative.rfind("in/", 0) == 0;
        FUZZ_CHECK(input || inside);
        FUZZ_CHECK(!it->is_symlink());
        if (inside && it->is_regular_file()) written += it->file_size();
    }
    FUZZ_CHECK(written <= bound);
    FUZZ_CHECK(ReadScratchFile("sentinel") == kSentinelText);
}

std::string FileOf(const std::string& outputFolder, const EntryPath& path) {
    return std::filesystem::path(JoinPath(outputFolder, path.Relative)).lexically_normal().string();
}

// Entries that the run finished, by the file that holds each one's bytes last.
std::map<std::string, std::uint32_t> FinishedFiles(const Archive& archive, EntryReader& reader, const NameList& names,
                                                   const std::string& outputFolder, std::uint32_t handled) {
    std::map<std::string, std::uint32_t> files;
    for (std::uint32_t i = archive.NextPresent(0); i < handled; i = archive.NextPresent(i + 1))
        files[FileOf(outputFolder, reader.PathOf(i, &names))] = i;
    // The entry the run failed in may have written part of a file of an earlier one.
    if (handled < archive.EntryCount() && archive.IsPresent(handled)) {
        try {
            files.erase(FileOf(outputFolder, reader.PathOf(handled, &names)));
        } catch (const Failure&) {}
    }
    return files;
}

// The library reads each finished entry as the run wrote it, in an order of its own.
void CheckReadsMatchTheRun(const Archive& archive, const NameList& names, const std::string& outputFolder,
                           std::uint32_t handled) {
    EntryReader paths(archive);
    auto files = FinishedFiles(archive, paths, names, outputFolder, handled);
    EntryReader reader(archive);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const std::string& path = it->first;
        if (!std::filesystem::is_regular_file(path)) continue;  // a later entry made it a folder
        testing::MemorySink sink;
        reader.Read(it->second, sink);
        std::string written = ReadScratchFile(std::filesystem::relative(path, ScratchFolder()).string());
        FUZZ_CHECK(std::string(sink.Bytes().begin(), sink.Bytes().end()) == written);
    }
}

// Every present entry through the library: each gives exactly its size.
void ReadEveryEntry(const Archive& archive) {
    EntryReader reader(archive);
    for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1)) {
        EntryInfo info = archive.Entry(i);
        if (info.NegativeLength) continue;
        CountingSink sink;
        reader.Read(i, sink);
        FUZZ_CHECK(sink.Count == info.Size);
    }
}

std::uint32_t ProgressSteps(const std::string& printed) {
    std::uint32_t steps = 0;
    for (std::size_t at = printed.find("%\b\b\b\b"); at != std::string::npos; at = printed.find("%\b\b\b\b", at + 1))
        ++steps;
    return steps;
}

}  // namespace

int WholeRun(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    std::size_t listLength = input.Byte() | std::size_t{input.Byte()} << 8;
    std::vector<std::uint8_t> list = input.Bytes(listLength);
    std::vector<std::uint8_t> archiveBytes = input.Rest();
    std::uint32_t count = EntryCountOf(archiveBytes);

    EmptyScratchFolder();
    const auto& root = ScratchFolder();
    WriteScratchFile("sentinel", std::vector<std::uint8_t>(kSentinelText.begin(), kSentinelText.end()));
    auto archivePath = WriteScratchFile("in.vdk", archiveBytes);
    auto listPath = WriteScratchFile("list.txt", list);
    const std::string outputFolder = (root / "in").string();

    std::string printed;
    Console console(printed);
    std::optional<Archive> archive;
    try {
        archive = ReadArchiveIndex(OpenArchiveFile(archivePath.string()), console);
    } catch (const ERangeError&) {
        return 0;
    }
    if (!archive) return 0;  // Mac retail
    std::uint64_t bound = WriteBound(*archive);
    if (bound > kLargestWrite) return -1;
    if (count > kLargestRunCount) {
        ReadEveryEntry(*archive);
        return 0;
    }

    NameList nameList = NameList::LoadFromFile(listPath.string());
    CreateFolder(outputFolder);
    EntryReader reader(*archive);
    const Extraction extraction{*archive, reader, nameList, outputFolder, console};
    bool failed = false;
    try {
        if (archive->Edition() == Edition::EditionMacShareware) ExtractMacArchive(extraction);
        else ExtractPcArchive(extraction);
    } catch (const Failure&) {
        failed = true;
    }
    FUZZ_CHECK(failed ||
               (printed.size() >= 20 && printed.compare(printed.size() - 20, 20, "Extraction finished!") == 0));
    CheckNothingEscaped(root, bound);
    CheckReadsMatchTheRun(*archive, nameList, outputFolder, ProgressSteps(printed));
    ReadEveryEntry(*archive);
    return 0;
}

}  // namespace quarrow::fuzz
