// What quarrow's extractors work on: the open archive, a reader, the run's settings.
#pragma once

#include <string>

#include "quarrow/archive.h"
#include "quarrow/entry_reader.h"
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

}  // namespace quarrow
