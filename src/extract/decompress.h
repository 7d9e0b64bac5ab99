// The LZ decoder of compressed entries.
//
// A group is a control byte and eight items, least significant bit first: a set bit
// is a literal byte, a clear bit a 16-bit copy word (low 12 bits a ring position P,
// high 4 bits the length minus 3) that copies 3 to 18 bytes out of a 4096-byte ring
// holding the recent output. Decoding goes on group by group while the count of
// consumed stream bytes is below the input span, then the output is cut or
// zero-extended to the unpacked size.
#pragma once

#include <cstdint>

#include "extract/byte_stream.h"
#include "extract/decode_cells.h"

namespace quarrow {

// Spans from here on are not a sound entry's: decoding also stops once the output
// has reached the unpacked size.
inline constexpr std::uint32_t kUnboundedSpan = 0x80000000;

// Expands one entry's stream from `source` (just after the entry header) into the
// empty `sink`, which afterwards holds exactly `unpackedSize` bytes. Output beyond
// that size is produced, for the cells' sake, but never written. Returns the count
// of stream bytes consumed.
std::uint32_t DecompressEntry(ByteSource& source, ByteSink& sink, std::uint32_t inputSpan, std::uint32_t unpackedSize,
                     DecodeCells& cells);

}  // namespace quarrow
