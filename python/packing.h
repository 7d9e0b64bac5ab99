// Archives written: a folder and a name list as vdk pack writes them, or files
// given one by one in table order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quarrow/quarrow.h"

namespace quarrow::python {

// "fastest", "fast", "best" or "store" into the options; raises ValueError for another word.
void SetLevel(PackOptions& options, const std::string& level);
// An edition by its key ("pc-retail", ...); raises ValueError for another, and for
// Mac retail, which cannot be written.
Edition WritableEdition(const std::string& key);

// vdk pack's whole job, with entries copied from options.BasePath where one is
// given. Call without the GIL.
PackSummary PackFolder(const PackOptions& options);

// An archive of the given files in table order; a missing one (nothing) leaves its
// entry absent. Call without the GIL.
// `labels[i]`, where not empty, is how notes name file i (see PlannedEntry::Label).
PackSummary WriteFiles(const PackOptions& options, const std::vector<std::optional<std::string>>& files,
                       const std::vector<std::string>& labels);

}  // namespace quarrow::python
