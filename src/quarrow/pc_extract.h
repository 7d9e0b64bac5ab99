// Extraction of demo, PC shareware and PC retail archives: named output files,
// stored or compressed entries, with the progress display.
#pragma once

#include "extraction.h"

namespace quarrow {

void ExtractPcArchive(const Extraction& run);

}  // namespace quarrow
