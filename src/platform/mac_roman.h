// Mac Roman, the character set of the Mac editions' names, for systems whose own
// conversions lack it (the C library of the WebAssembly build has none). The
// table is the one of the GNU C library's MACINTOSH, so that names convert as vdk
// converts them on Linux.
#pragma once

#include <string>
#include <string_view>

namespace quarrow {

// True for the names that the GNU C library gives Mac Roman: MACINTOSH, MAC,
// CSMACINTOSH (any case).
bool NamesMacRoman(std::string_view charset);

// The bytes as UTF-8: every byte of Mac Roman is a character.
std::string MacRomanToUtf8(std::string_view bytes);

}  // namespace quarrow
