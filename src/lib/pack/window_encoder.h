// The encoder on a window of an entry's bytes (see input_window.h).
#pragma once

#include <cstdint>

#include "pack/input_window.h"
#include "quarrow/byte_sink.h"
#include "quarrow/lz_encoder.h"

namespace quarrow::encoding {

// The window an InputWindow over a file needs for a level: the positions encoded
// at a time (the optimal parse's block, a greedy run), the ring's reach behind
// them and the finders' lookahead.
std::size_t EncoderWindowBytes(CompressionLevel level);

// LzEncode of the window's bytes into `out` (the same stream for the same bytes);
// false, and `out` holds a part, once the stream grows past `limit` bytes: an entry
// that will not shrink is stored, and encoding it on costs time for nothing.
bool EncodeWithin(InputWindow& input, CompressionLevel level, std::size_t limit, ByteSink& out);

}  // namespace quarrow::encoding
