// Extraction of Mac shareware archives: raw entries in numbered files whose
// extension is chosen by their length, number and first bytes.
#pragma once

#include <cstdint>
#include <string>

#include "extract/extraction.h"

namespace quarrow {

void ExtractMacArchive(const Extraction& run);

// One of ".xxx", ".img", ".fog", ".ter", ".til", ".snd"; looks at no byte at or past `length`.
std::string GuessExtension(std::uint32_t entry, const std::uint8_t* bytes, std::uint32_t length);

}  // namespace quarrow
