// Extraction of demo, PC shareware and PC retail archives: named output files,
// stored or compressed entries.
#pragma once

#include <cstdint>

#include "extract/extraction.h"

namespace quarrow {

void ExtractPcArchive(const Extraction& run);

// The stream bytes a compressed entry may consume, counted from its own offset to
// the next entry's: demo and PC shareware tables skip no-entry markers on the way.
std::uint32_t InputSpan(const EntryIndex& index, Edition edition, std::uint32_t entry);

}  // namespace quarrow
