// Checking entries on several threads. Each thread has an entry reader of its
// own, and a reader reads any entry exactly, in any order (it brings the state
// that carries between entries up by itself), so the problems found for each
// entry are the same for any number of threads; they come back in the entries'
// order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "quarrow/quarrow.h"

namespace quarrow::vdk {

// Verify's problems for each entry, in the order given. The calling thread waits
// and calls `progress` (when given) with the bytes and entries done so far, about
// ten times a second and once at the end. A failure on a worker is raised here,
// that of the first entry in order.
std::vector<std::vector<EntryProblem>> VerifyEntries(
    const Archive& archive, const EntryExtents& extents, const std::vector<EntryInfo>& entries, unsigned threads,
    const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress = {});

}  // namespace quarrow::vdk
