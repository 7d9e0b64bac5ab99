// Checking entries on several threads. Each thread has an entry reader of its
// own, and a reader reads any entry exactly, in any order, so the problems found
// for each entry are the same for any number of threads; they are handed over in
// the entries' order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "quarrow/quarrow.h"

namespace quarrow::vdk {

// Calls use(k, problems) with Verify's problems for entries[k], for k = 0, 1, 2, ...
// in turn on the calling thread, with a few entries in progress ahead of it, so
// memory stays bounded whatever the count. While it waits, the calling thread
// calls `progress` (when given) with the bytes checked and the entries handed over
// so far, about ten times a second, and once at the end. A failure on a worker is
// raised here when its entry's turn comes, as on one thread.
void VerifyEntries(const Archive& archive, const EntryExtents& extents, const std::vector<EntryInfo>& entries,
                   unsigned threads, const std::function<void(std::size_t k, std::vector<EntryProblem>& problems)>& use,
                   const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress = {});

}  // namespace quarrow::vdk
