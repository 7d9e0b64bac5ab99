// The system's text for a Windows error code.
#pragma once

#include <string>

namespace quarrow {

std::string Win32ErrorText(unsigned long code);

}  // namespace quarrow
