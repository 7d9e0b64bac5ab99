// The archive's layouts, shared by the reader and the writer.
//
//   PC (retail, shareware): u32le identifier, u32le count N, N x u32le offset
//   Demo:                   u32le count N, N x u32le offset
//   Mac shareware:          u32be identifier 25, u32be count N, N x (u32be offset, u32be size)
//   Mac retail:             u32be identifier 24; nothing else is read
//
// Demo and PC entries start with a u32le header: bits 0-28 the unpacked size, bit 29
// set when the bytes after it are compressed. Mac entries are raw bytes.
#pragma once

#include <cstdint>

#include "archive/edition.h"

namespace quarrow::layout {

inline constexpr std::uint32_t kPcRetailId = 24;
inline constexpr std::uint32_t kPcSharewareId = 25;
// The Mac identifiers are the same numbers, stored big-endian.
inline constexpr std::uint32_t kMacRetailId = 24;
inline constexpr std::uint32_t kMacSharewareId = 25;

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
inline constexpr std::uint32_t kWordSize = 4;
inline constexpr std::uint32_t kMacPairSize = 8;

inline constexpr std::uint32_t kEntryHeaderSize = 4;
inline constexpr std::uint32_t kUnpackedSizeMask = 0x1FFFFFFF;
inline constexpr std::uint32_t kCompressedFlag = 0x20000000;
inline constexpr std::uint32_t kLargestUnpackedSize = kUnpackedSizeMask;

// Archive words are little-endian (Mac identifiers and tables are the same words
// byte-reversed).
inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

inline void StoreLittleEndian32(std::uint32_t value, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Where the entry table starts.
inline constexpr std::uint32_t TableStart(Edition edition) {
    return edition == Edition::EditionDemo ? kWordSize : 2 * kWordSize;
}

}  // namespace quarrow::layout
