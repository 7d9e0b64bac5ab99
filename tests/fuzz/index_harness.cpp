#include <algorithm>

#include "archive/entry_index.h"
#include "fuzz/archive_facts.h"
#include "fuzz/check.h"
#include "fuzz/harnesses.h"
#include "fuzz/scratch_folder.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file_stream.h"

namespace quarrow::fuzz {
namespace {

// Tables up to this size are read; larger ones only cost memory (counts from
// 2^29 - 1 on fail without allocating and are kept).
constexpr std::uint32_t kLargestCount = 1 << 16;
constexpr std::uint32_t kRangeErrorCount = 0x1FFFFFFF;

}  // namespace

int IndexReader(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head(data, data + size);
    std::uint32_t count = EntryCountOf(head);
    if (count > kLargestCount && count < kRangeErrorCount) return -1;

    auto path = WriteScratchFile("head.vdk", head);
    auto stream = FileStream::OpenRead(path.string());
    std::string printed;
    Console console(printed);
    EntryIndex index;
    Edition edition;
    try {
        edition = ReadArchiveIndex(*stream, console, index);
    } catch (const ERangeError&) {
        FUZZ_CHECK(count >= kRangeErrorCount);
        return 0;
    }
    FUZZ_CHECK(printed.find(" detected!\r\n") != std::string::npos);
    if (edition == Edition::EditionMacRetail) {
        FUZZ_CHECK(index.EntryCount == 0 && index.EntryOffsets.empty() && index.EntryPresent.empty());
        return 0;
    }
    FUZZ_CHECK(index.EntryCount == count);
    FUZZ_CHECK(index.EntryOffsets.size() == std::size_t{count} + 1);
    FUZZ_CHECK(index.EntryPresent.size() == count);
    FUZZ_CHECK(index.EntryOffsets.back() == std::min<std::uint64_t>(size, 0xFFFFFFFF));
    FUZZ_CHECK(index.PresentCount == std::count(index.EntryPresent.begin(), index.EntryPresent.end(), 1));
    if (edition != Edition::EditionMacShareware) {
        for (std::uint32_t i = 0; i < count; ++i) {
            bool rule = index.EntryOffsets[i] != kNoEntry && index.EntryOffsets[i + 1] - index.EntryOffsets[i] >= 4;
            FUZZ_CHECK(index.EntryPresent[i] == rule);
        }
    }
    FUZZ_CHECK(printed.size() > 4 && printed.compare(printed.size() - 4, 4, "\r\n\r\n") == 0);
    return 0;
}

}  // namespace quarrow::fuzz
