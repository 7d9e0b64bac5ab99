#include "mac_extract.h"

#include "platform/paths.h"

namespace quarrow {

void ExtractMacArchive(const Extraction& run) {
    // A negative length fails in PathOf, before the entry's file exists.
    WalkEntries(run,
                [&](std::uint32_t i) { return JoinPath(run.outputFolder, run.reader.PathOf(i, nullptr).Relative); });
}

}  // namespace quarrow
