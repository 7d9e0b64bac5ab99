// Text of a named character set converted to UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// True when the system knows the character set (iconv names on POSIX; on Windows
// the names of its code pages, such as CP1252, WINDOWS-1252, SHIFT_JIS or 932).
bool CharsetKnown(const std::string& charset);

// The bytes as UTF-8, or nothing where they are not valid in the character set.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& charset);

}  // namespace quarrow
