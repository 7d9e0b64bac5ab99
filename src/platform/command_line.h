// Splitting a whole command line into arguments, as the Windows build receives it.
#pragma once

#include <string>
#include <string_view>

namespace quarrow {

// Argument `index` of the command line (0 is the program's own name); empty when
// there is none. Blanks and control characters separate arguments, double quotes
// group (and are dropped), a pair of quotes before an argument is skipped, and a
// backslash is an ordinary character.
std::string CommandLineArgument(std::string_view commandLine, int index);

}  // namespace quarrow
