// Edition detection and the entry table of an archive's head.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/edition.h"
#include "archive/layout.h"

namespace quarrow {

class Console;
class FileStream;

// The no-entry marker of demo and PC entry tables.
inline constexpr std::uint32_t kNoEntry = layout::kNoEntry;

struct EntryIndex {
    std::uint32_t EntryCount = 0;
    // EntryCount + 1 slots: each entry's offset, then the archive's size.
    std::vector<std::uint32_t> EntryOffsets;
    // 1 for an entry that is extracted.
    std::vector<std::uint8_t> EntryPresent;
    std::uint32_t PresentCount = 0;
};

std::uint32_t SwapBytes32(std::uint32_t value) noexcept;

// Reads the identifier and the entry table from the archive (at position 0), prints
// the edition line and the statistics, and returns the edition.
Edition ReadArchiveIndex(FileStream& archiveStream, Console& console, EntryIndex& index);

// The demo and PC presence rule: not the marker, and at least a header's worth of
// bytes (unsigned, modulo 2^32) before the next slot.
void MarkPresentPcEntries(EntryIndex& index);

// "Actual files: N (P%)".
std::string ActualFilesLine(std::uint32_t presentCount, std::uint32_t entryCount);

}  // namespace quarrow
