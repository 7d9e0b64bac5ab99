// What an extractor works on: the open archive, its index and the run's settings.
#pragma once

#include <string>

#include "archive/edition.h"

namespace quarrow {

class Console;
class FileStream;
class StringList;
struct EntryIndex;

struct Extraction {
    FileStream& archiveStream;
    const EntryIndex& index;
    Edition edition;
    const StringList& nameList;
    const std::string& outputFolder;
    Console& console;
};

}  // namespace quarrow
