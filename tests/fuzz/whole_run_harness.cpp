#include <filesystem>

#include "archive/entry_index.h"
#include "extract/mac_extract.h"
#include "extract/pc_extract.h"
#include "fuzz/archive_facts.h"
#include "fuzz/check.h"
#include "fuzz/harnesses.h"
#include "fuzz/input_reader.h"
#include "fuzz/scratch_folder.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file_stream.h"
#include "platform/paths.h"
#include "platform/string_list.h"

namespace quarrow::fuzz {
namespace {

constexpr std::uint32_t kLargestCount = 100000;
constexpr std::uint64_t kLargestWrite = 8 << 20;
const std::string kSentinelText = "the sentinel beside the output folder";

// Everything in the scratch folder must be one of the run's own inputs or lie
// inside the output folder, and the sentinel must be as it was.
void CheckNothingEscaped(const std::filesystem::path& root, std::uint64_t bound) {
    std::uint64_t written = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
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

}  // namespace

int WholeRun(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    std::size_t listLength = input.Byte() | std::size_t{input.Byte()} << 8;
    std::vector<std::uint8_t> list = input.Bytes(listLength);
    std::vector<std::uint8_t> archive = input.Rest();
    std::uint32_t count = EntryCountOf(archive);
    if (count > kLargestCount) return -1;

    EmptyScratchFolder();
    const auto& root = ScratchFolder();
    WriteScratchFile("sentinel", std::vector<std::uint8_t>(kSentinelText.begin(), kSentinelText.end()));
    auto archivePath = WriteScratchFile("in.vdk", archive);
    auto listPath = WriteScratchFile("list.txt", list);
    const std::string outputFolder = (root / "in").string();

    std::string printed;
    Console console(printed);
    auto stream = FileStream::OpenRead(archivePath.string());
    EntryIndex index;
    Edition edition = ReadArchiveIndex(*stream, console, index);
    if (edition == Edition::EditionMacRetail) return 0;
    std::uint64_t bound = WriteBound(archive, index, edition);
    if (bound > kLargestWrite) return -1;

    StringList nameList;
    nameList.LoadFromFile(listPath.string());
    CreateFolder(outputFolder);
    const Extraction extraction{*stream, index, edition, nameList, outputFolder, console};
    bool failed = false;
    try {
        if (edition == Edition::EditionMacShareware) ExtractMacArchive(extraction);
        else ExtractPcArchive(extraction);
    } catch (const Failure&) {
        failed = true;
    }
    FUZZ_CHECK(failed || (printed.size() >= 20 && printed.compare(printed.size() - 20, 20, "Extraction finished!") == 0));
    CheckNothingEscaped(root, bound);
    return 0;
}

}  // namespace quarrow::fuzz
