// The running percentage of table entries handled, rewritten in place.
#pragma once

#include <cstdint>

namespace quarrow {

class Console;

// "Extracted: ".
void BeginProgress(Console& console);
// Three digits of floor(done * 100 / entryCount), "%", and four backspaces.
void ShowProgress(Console& console, std::uint32_t done, std::uint32_t entryCount);
// Two line ends and "Extraction finished!".
void EndProgress(Console& console);

}  // namespace quarrow
