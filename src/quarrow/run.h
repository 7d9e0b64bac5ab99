// The run order of one program run.
#pragma once

#include <string>

namespace quarrow {

class Console;

// Everything from the banner to the final wait. Failures propagate to the caller.
void RunQuarrow(const std::string& argumentOne, Console& console);

}  // namespace quarrow
