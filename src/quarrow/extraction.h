// What quarrow's extractors work on: the open archive, a reader, the run's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "quarrow/archive.h"
#include "quarrow/entry_reader.h"
#include "quarrow/file_sink.h"
#include "quarrow/name_list.h"

namespace quarrow {

class Console;

struct Extraction {
    const Archive& archive;
    EntryReader& reader;
    const NameList& nameList;
    const std::string& outputFolder;
    Console& console;
};

// The walk both extractors make: "Extracted: ", then for every table entry in order
// (present or not) its percentage, a present entry's file written to the path that
// `outputPathOf` gives and closed first; then the closing lines. A failure ends the
// walk where it arises.
void WalkEntries(const Extraction& run, const std::function<std::string(std::uint32_t)>& outputPathOf);

}  // namespace quarrow
