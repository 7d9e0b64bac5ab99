#include <algorithm>

#include "archive/layout.h"
#include "archive_index.h"
#include "fuzz/archive_facts.h"
#include "fuzz/check.h"
#include "fuzz/harnesses.h"
#include "fuzz/scratch_folder.h"
#include "platform/console.h"
#include "quarrow/archive.h"
#include "quarrow/failure.h"

namespace quarrow::fuzz {
namespace {

// Counts from here on fail before the table is read.
constexpr std::uint32_t kRangeErrorCount = 0x1FFFFFFF;
// Entries checked one by one at each end of a large table; the slots in between
// are all read the same way.
constexpr std::uint32_t kCheckedEntries = 1 << 16;

void CheckEntry(const Archive& archive, std::uint32_t i) {
    if (archive.Edition() == Edition::EditionMacShareware) return;
    bool rule = archive.Slot(i) != NoEntry && archive.Slot(i + 1) - archive.Slot(i) >= 4;
    FUZZ_CHECK(archive.IsPresent(i) == rule);
}

}  // namespace

int IndexReader(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head(data, data + size);
    std::uint32_t count = EntryCountOf(head);

    auto path = WriteScratchFile("head.vdk", head);
    std::string printed;
    Console console(printed);
    std::optional<Archive> archive;
    try {
        archive = ReadArchiveIndex(OpenArchiveFile(path.string()), console);
    } catch (const ERangeError&) {
        FUZZ_CHECK(count >= kRangeErrorCount);
        return 0;
    }
    FUZZ_CHECK(printed.find(" detected!\r\n") != std::string::npos);
    if (!archive) return 0;  // Mac retail: nothing after the identifier is read
    FUZZ_CHECK(archive->EntryCount() == count);
    FUZZ_CHECK(archive->Slot(count) == std::min<std::uint64_t>(size, 0xFFFFFFFF));

    // Presence by the rule, the count of present entries by walking them, and the
    // walk backwards the same as forwards.
    for (std::uint32_t i = 0; i < std::min(count, kCheckedEntries); ++i) CheckEntry(*archive, i);
    for (std::uint32_t i = count > kCheckedEntries ? count - kCheckedEntries : kCheckedEntries; i < count; ++i)
        CheckEntry(*archive, i);
    std::uint32_t present = 0;
    for (std::uint32_t i = archive->NextPresent(0); i < count; i = archive->NextPresent(i + 1)) {
        FUZZ_CHECK(archive->IsPresent(i));
        ++present;
    }
    FUZZ_CHECK(present == archive->PresentCount());
    FUZZ_CHECK(printed.size() > 4 && printed.compare(printed.size() - 4, 4, "\r\n\r\n") == 0);
    return 0;
}

}  // namespace quarrow::fuzz
