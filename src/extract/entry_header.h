// The 4-byte little-endian word that begins every demo and PC entry.
#pragma once

#include <cstdint>

#include "archive/layout.h"

namespace quarrow {

inline constexpr std::uint32_t kEntryHeaderSize = layout::kEntryHeaderSize;

struct EntryHeader {
    std::uint32_t unpackedSize;  // bits 0-28
    bool compressed;             // bit 29; bits 30 and 31 mean nothing
};

inline EntryHeader ParseEntryHeader(std::uint32_t word) {
    return EntryHeader{word & layout::kUnpackedSizeMask, (word & layout::kCompressedFlag) != 0};
}

}  // namespace quarrow
