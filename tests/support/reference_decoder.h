// A deliberately plain decoder for comparison: one byte at a time through a real
// 4096-byte ring and the three cells, exactly in the order the format describes.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decode_cells.h"

namespace quarrow::testing {

struct ReferenceDecode {
    std::vector<std::uint8_t> output;  // cut or extended to the unpacked size
    std::uint32_t consumed = 0;
    std::uint64_t produced = 0;  // bytes produced before the cut
};

// `input` is everything the source would deliver (the archive from just after the
// header to its end).
ReferenceDecode ReferenceDecompress(const std::vector<std::uint8_t>& input, std::uint32_t span,
                                    std::uint32_t unpackedSize, DecodeCells& cells);

}  // namespace quarrow::testing
