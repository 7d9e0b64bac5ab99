// The command line of quarrow-pack.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/edition.h"
#include "pack/lz_encoder.h"

namespace quarrow {

struct PackOptions {
    Edition edition = Edition::EditionPcRetail;
    std::string inputFolder;
    std::string listPath;        // empty: Mac shareware entries are found by their numbers
    std::string outputPath;
    bool compress = true;        // demo and PC editions
    CompressionLevel level = CompressionLevel::Fast;
};

struct ParsedCommandLine {
    enum class Action { Pack, Help, Version } action = Action::Pack;
    PackOptions options;
};

// Raises EPackUsage with a message for a command line it cannot take.
ParsedCommandLine ParsePackCommandLine(const std::vector<std::string>& arguments);

extern const char* const kPackHelp;

}  // namespace quarrow
