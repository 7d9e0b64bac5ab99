// Which file each table entry of the archive to write comes from.
#pragma once

#include <string>
#include <vector>

#include "pack/pack_options.h"

namespace quarrow {

struct PlannedEntry {
    bool present = false;
    std::string source;  // the file in the input folder
};

struct PackPlan {
    std::vector<PlannedEntry> entries;
    std::vector<std::string> notes;  // what the user should know, such as a name quarrow will not give back
};

// Raises EPackError for an unsafe line, a missing file or an ambiguous entry.
PackPlan PlanEntries(const PackOptions& options);

}  // namespace quarrow
