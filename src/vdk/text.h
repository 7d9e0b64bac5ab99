// Text helpers: sizes for people, hexadecimal bytes, escapes for terminals and TSV
// (the UTF-8 rules are the library's, quarrow/utf8.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quarrow/utf8.h"
#include "quarrow/wording.h"

namespace quarrow::vdk {

std::string Hex(std::string_view bytes);
// The text as a terminal may show it: C0 controls, DEL and C1 controls (as UTF-8
// or as lone bytes) become octal escapes such as \033, so that a name cannot move
// the cursor, recolour or retitle the terminal. Everything else is left as it is.
std::string EscapeControls(std::string_view text);
// A TSV field: \\, \t, \n and \r as two characters, other controls as EscapeControls
// writes them, so that a row stays one line of fixed columns.
std::string TsvField(std::string_view text);

}  // namespace quarrow::vdk
