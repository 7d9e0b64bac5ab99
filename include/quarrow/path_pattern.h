// The patterns that select entries by their listed path, as every program takes
// them: "*" within one folder, "**" across folders, "?", "[...]" ("[!...]" and
// "[^...]" negate), ASCII case-insensitive unless asked otherwise. "?" and "[...]"
// take one character: a whole UTF-8 sequence where the name is valid UTF-8, else
// one byte. "**/" also stands for no folder at all.
#pragma once

#include <string>
#include <string_view>

namespace quarrow {

bool GlobMatch(std::string_view pattern, std::string_view path, bool caseSensitive);

// `text` with its ASCII letters in lower case, as the patterns fold them and as a
// case-blind file system compares names.
std::string AsciiLower(std::string_view text);

}  // namespace quarrow
