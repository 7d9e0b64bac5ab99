// Extraction of Mac shareware archives: raw entries in numbered files whose
// extension is chosen by their length, number and first bytes.
#pragma once

#include "extraction.h"

namespace quarrow {

void ExtractMacArchive(const Extraction& run);

}  // namespace quarrow
