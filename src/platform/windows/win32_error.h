// The system's text for a Windows error code.
#pragma once

#include <string>

namespace quarrow {

std::string Win32ErrorText(unsigned long code);
// The errno number that stands for a Windows error code, so that a caller tells
// causes apart the same way on every system; 0 for the codes without one.
int ErrnoOfWin32(unsigned long code);

}  // namespace quarrow
