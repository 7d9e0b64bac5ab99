// The platform of the quarrow binary under test: this system's own build, or the
// Windows build that QUARROW_TEST_WINDOWS_BINARY names, run under Wine.
#pragma once

#include <string>

namespace quarrow::testing {

bool TargetIsWindows();
// The module name in the failure report.
std::string TargetModuleName();
// A path as the program under test writes it: "/" becomes "\" for Windows.
std::string TargetPath(std::string path);

}  // namespace quarrow::testing
