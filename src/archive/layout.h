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

// Where the entry table starts.
inline constexpr std::uint32_t TableStart(Edition edition) {
    return edition == Edition::EditionDemo ? kWordSize : 2 * kWordSize;
}

}  // namespace quarrow::layout
