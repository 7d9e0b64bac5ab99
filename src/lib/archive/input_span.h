// The input span of a compressed entry: from its own offset to the next entry's.
#pragma once

#include <cstdint>

#include "archive/entry_index.h"

namespace quarrow {

// Demo and PC shareware tables skip no-entry markers on the way to the next slot;
// PC retail takes the next slot whatever it holds. Unsigned, with wrap-around.
std::uint32_t InputSpan(const EntryIndex& index, std::uint32_t entry);

}  // namespace quarrow
