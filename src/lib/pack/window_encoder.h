// The encoder on a window of an entry's bytes (see input_window.h).
#pragma once

#include <cstdint>

#include "pack/input_window.h"
#include "quarrow/byte_sink.h"
#include "quarrow/lz_encoder.h"

namespace quarrow::encoding {

// The window an InputWindow over a file needs: the optimal parse's block, the
// ring's reach behind it and the finders' lookahead.
std::size_t EncoderWindowBytes();

// LzEncode of the window's bytes into `out` (the same stream for the same bytes);
// false, and `out` holds a part, once the stream grows past `limit` bytes: an entry
// that will not shrink is stored, and encoding it on costs time for nothing.
bool EncodeWithin(InputWindow& input, CompressionLevel level, std::size_t limit, ByteSink& out);

}  // namespace quarrow::encoding
