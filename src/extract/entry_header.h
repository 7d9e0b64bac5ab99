// The 4-byte little-endian word that begins every demo and PC entry.
#pragma once

#include <cstdint>

namespace quarrow {

inline constexpr std::uint32_t kEntryHeaderSize = 4;

struct EntryHeader {
    std::uint32_t unpackedSize;  // bits 0-28
    bool compressed;             // bit 29; bits 30 and 31 mean nothing
};

inline EntryHeader ParseEntryHeader(std::uint32_t word) {
    return EntryHeader{word & 0x1FFFFFFF, (word & 0x20000000) != 0};
}

}  // namespace quarrow
