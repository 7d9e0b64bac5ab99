// The encoder for the entry stream format: copies of 3 to 18 bytes from the
// 4096-byte ring, literals otherwise, eight items to a control byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quarrow {

enum class CompressionLevel {
    Fastest,  // greedy: the latest position of the same hash, the one match tried
    Fast,     // greedy: the longest match of a shallow search at each position
    Best,     // optimal parsing: the fewest bits, over the longest match at every position
};

// The levels by the names the programs take: "fastest", "fast" and "best".
std::optional<CompressionLevel> CompressionLevelNamed(std::string_view name);

// Decodes back to exactly `data` whatever follows the stream: bytes that the decoder
// takes past the stream's end only produce output after the entry's own.
std::vector<std::uint8_t> LzEncode(std::span<const std::uint8_t> data, CompressionLevel level = CompressionLevel::Fast);

}  // namespace quarrow
