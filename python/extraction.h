// Entries written into a folder by the library's extraction (quarrow/extract.h):
// its plan, its collision rule, its free-space guard and each entry's outcome, in
// table order on one thread, the first failure raised unless asked to go on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "open_archive.h"

namespace quarrow::python {

struct ExtractRequest {
    std::string folder;
    std::vector<std::uint32_t> numbers;
    bool followLinks = false;
    bool keepGoing = false;           // go on past a failure and report it, instead of raising it
    bool force = false;               // write even what the file system has no room for
    std::string collisions = "warn";  // "warn" (later over earlier), "rename" or "error"
};

struct ExtractResult {
    std::uint32_t number = 0;
    std::string path;  // the file written (the folder joined with the entry's path), if it was
    std::optional<ExtractFailure> failure;
    std::vector<ExtractMessage> messages;  // what vdk extract says of it
};

struct ExtractReport {
    std::vector<ExtractMessage> planned;  // what the plan says (collisions, refused lines)
    std::vector<ExtractResult> results;   // table order
};

// Raises the first failure (as the library's failure of its kind) unless keepGoing;
// EDiskFull before writing anything when the entries make more than the free space
// (unless force), EPathsCollide for meeting paths with collisions "error", EBadArgument
// for another word. Call without the GIL.
ExtractReport ExtractEntries(OpenArchive& archive, const ExtractRequest& request);

}  // namespace quarrow::python
