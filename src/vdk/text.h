// Text helpers: UTF-8 checks for JSON, sizes for people, hexadecimal bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow::vdk {

bool IsValidUtf8(std::string_view text);
// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);
// The character at `at`: its code point and length for valid UTF-8, else the byte
// alone (length 1).
std::uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length);
std::string Hex(std::string_view bytes);
// 999, 1.0K, 12K, 3.4M, ... (powers of 1024, as ls -h).
std::string HumanSize(std::uint64_t bytes);
// The text as a terminal may show it: C0 controls, DEL and C1 controls (as UTF-8
// or as lone bytes) become octal escapes such as \033, so that a name cannot move
// the cursor, recolour or retitle the terminal. Everything else is left as it is.
std::string EscapeControls(std::string_view text);
// A TSV field: \\, \t, \n and \r as two characters, other controls as EscapeControls
// writes them, so that a row stays one line of fixed columns.
std::string TsvField(std::string_view text);
// "1 entry", "2 entries".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);
// ASCII lower case.
std::string Lower(std::string_view text);

}  // namespace quarrow::vdk
