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

#include <cstddef>
#include <cstdint>

#include "quarrow/edition.h"

namespace quarrow::layout {

inline constexpr std::uint32_t kPcRetailId = 24;
inline constexpr std::uint32_t kPcSharewareId = 25;
// The Mac identifiers are the same numbers, stored big-endian.
inline constexpr std::uint32_t kMacRetailId = 24;
inline constexpr std::uint32_t kMacSharewareId = 25;

inline constexpr std::uint32_t kWordSize = 4;
inline constexpr std::uint32_t kMacPairSize = 8;

inline constexpr std::uint32_t kEntryHeaderSize = 4;
// The Mac identifiers read little-endian, as a demo count would read them.
inline constexpr std::uint32_t kMacRetailWord = 0x18000000;
inline constexpr std::uint32_t kMacSharewareWord = 0x19000000;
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

inline constexpr std::uint32_t SwapBytes32(std::uint32_t value) noexcept {
    return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
}

inline void StoreBigEndian32(std::uint32_t value, std::uint8_t* bytes) {
    StoreLittleEndian32(SwapBytes32(value), bytes);
}

// The LZ stream: copies of kShortestCopy to kLongestCopy bytes out of a ring of
// kRingSize bytes, eight items to a control byte.
inline constexpr std::size_t kRingSize = 4096;
inline constexpr std::size_t kShortestCopy = 3;
inline constexpr std::size_t kLongestCopy = 18;
inline constexpr std::uint32_t kCopyPositionMask = 0x0FFF;
inline constexpr int kCopyLengthShift = 12;

// Input spans from here on are no sound entry's (a marker or a lower offset follows
// the entry): decoding also stops once the output has reached the unpacked size.
inline constexpr std::uint32_t kUnboundedSpan = 0x80000000;

// Stored entries are copied in pieces of this size through one piece buffer.
inline constexpr std::size_t kPieceSize = 4096;

// Mac entries are signed lengths: a length of 2^31 or more is negative.
inline constexpr std::uint64_t kLargestMacEntry = 0x7FFFFFFF;
// The size slot and every offset are 32 bits.
inline constexpr std::uint64_t kLargestArchive = 0xFFFFFFFF;

// A demo archive whose count equals one of these is read as another edition.
inline constexpr bool CountLooksLikeAnIdentifier(std::uint64_t count) {
    return count == kPcRetailId || count == kPcSharewareId || count == kMacRetailWord || count == kMacSharewareWord;
}

// Where the entry table starts.
inline constexpr std::uint32_t TableStart(Edition edition) {
    return edition == Edition::EditionDemo ? kWordSize : 2 * kWordSize;
}

}  // namespace quarrow::layout
