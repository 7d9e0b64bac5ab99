// Writing an archive from a plan of entries.
#pragma once

#include <string>
#include <vector>

#include "pack/pack_options.h"
#include "pack/pack_plan.h"

namespace quarrow {

struct PackSummary {
    std::size_t entries = 0;
    std::size_t present = 0;
    std::uint64_t unpackedBytes = 0;
    std::uint64_t archiveBytes = 0;
    std::vector<std::string> notes;
};

// Writes the archive under a temporary name beside the target and renames it into
// place once it is complete. Raises EPackError for an entry the format cannot hold.
PackSummary WriteArchive(const PackOptions& options, const PackPlan& plan);

}  // namespace quarrow
