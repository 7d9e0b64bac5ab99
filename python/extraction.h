// Entries written into a folder as vdk extract writes them: below the folder only,
// links not followed unless asked, each file complete or not there at all, an
// unsafe line refused. Entries are written in the order given; where two meet at
// one path the later replaces the earlier, as in a full run.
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
    bool keepGoing = false;  // go on past a failure and report it, instead of raising it
    bool force = false;      // write even what the file system has no room for
};

struct ExtractResult {
    std::uint32_t number = 0;
    std::string path;  // the file written (the folder joined with the entry's path), if it was
    std::string kind;  // the failure's kind, if it was not
    std::string message;
};

// Raises the first failure unless keepGoing; DiskFull before writing anything
// when the entries make more than the free space (unless force). Call without the GIL.
std::vector<ExtractResult> ExtractEntries(OpenArchive& archive, const ExtractRequest& request);

}  // namespace quarrow::python
