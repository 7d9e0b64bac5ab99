// The command line of quarrow-pack.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quarrow/pack.h"

namespace quarrow {

struct ParsedCommandLine {
    enum class Action { Pack, Help, Version } action = Action::Pack;
    PackOptions options;
};

// Raises EPackUsage with a message for a command line it cannot take.
ParsedCommandLine ParsePackCommandLine(const std::vector<std::string>& arguments);

extern const char* const kPackHelp;

}  // namespace quarrow
