// UTF-8 as the programs check and show names: valid sequences only (no overlong
// forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow {

// The length of the valid UTF-8 sequence at `at` (1 to 4), or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);
bool IsValidUtf8(std::string_view text);
// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);
// The character at `at`: its code point and length for valid UTF-8, else the byte
// alone (length 1).
std::uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length);

}  // namespace quarrow
