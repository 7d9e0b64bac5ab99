// How many threads a command uses.
#pragma once

namespace quarrow::vdk {

// The threads to use for `requested` (0: one per core).
unsigned ThreadsFor(unsigned requested);

}  // namespace quarrow::vdk
