// The bundled sample archive: made-up content in a small PC retail archive.
#pragma once

#include <map>
#include <string>

#include "support/archive_builder.h"

namespace quarrow::testing {

struct SampleArchive {
    Bytes archive;
    std::string nameList;                      // Retail.txt
    std::map<std::string, std::string> files;  // what extraction gives, by relative path
};

SampleArchive MakeSampleArchive();

}  // namespace quarrow::testing
