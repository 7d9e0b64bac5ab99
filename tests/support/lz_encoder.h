// An encoder for the entry stream format: greedy matching over the 4096-byte ring,
// copies of 3 to 18 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace quarrow::testing {

std::vector<std::uint8_t> LzEncode(const std::vector<std::uint8_t>& data);

}  // namespace quarrow::testing
