// The 4-byte little-endian word that begins every demo and PC entry.
#pragma once

#include <cstdint>

#include "archive/layout.h"
#include "quarrow/archive_source.h"

namespace quarrow {

struct EntryHeader {
    std::uint32_t unpackedSize;  // bits 0-28
    bool compressed;             // bit 29; bits 30 and 31 mean nothing
};

inline EntryHeader ParseEntryHeader(std::uint32_t word) {
    return EntryHeader{word & layout::kUnpackedSizeMask, (word & layout::kCompressedFlag) != 0};
}

// The header at `offset`; bytes the archive does not hold count as zero.
inline EntryHeader ReadEntryHeader(const ArchiveSource& source, std::uint64_t offset) {
    std::uint8_t bytes[layout::kEntryHeaderSize] = {};
    source.ReadAt(offset, bytes, sizeof bytes);
    return ParseEntryHeader(layout::LoadLittleEndian32(bytes));
}

}  // namespace quarrow
