// Made-up data for tests, benchmarks and the sample archive.
#pragma once

#include <cstdint>
#include <vector>

namespace quarrow::testing {

// Words from a small vocabulary in lines, like prose or a script file.
std::vector<std::uint8_t> TextLikeData(std::size_t size, std::uint32_t seed);
// Runs of a few byte values, like bitmaps with large flat areas.
std::vector<std::uint8_t> RunData(std::size_t size, std::uint32_t seed);
// Game-like binary data: tables of little-endian records, flat runs and some noise.
std::vector<std::uint8_t> BinaryLikeData(std::size_t size, std::uint32_t seed);
// Random bytes that no LZ scheme shrinks.
std::vector<std::uint8_t> NoiseData(std::size_t size, std::uint32_t seed);

}  // namespace quarrow::testing
