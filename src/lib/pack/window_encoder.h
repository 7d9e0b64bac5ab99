// The encoder on a window of an entry's bytes (see input_window.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pack/input_window.h"
#include "quarrow/lz_encoder.h"

namespace quarrow::encoding {

// The window an InputWindow over a file needs: the optimal parse's block, the
// ring's reach behind it and the finders' lookahead.
std::size_t EncoderWindowBytes();

// LzEncode of the window's bytes, the same stream for the same bytes; nothing once
// the stream grows past `limit` bytes (an entry that will not shrink is stored,
// and encoding it on costs time and memory for nothing).
std::optional<std::vector<std::uint8_t>> EncodeWithin(InputWindow& input, CompressionLevel level, std::size_t limit);

}  // namespace quarrow::encoding
