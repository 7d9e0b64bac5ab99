/*
 * Reads the environment variable at each call to tell which build is under test. Unset and empty
 * both mean this system's own build, which keeps paths unchanged.
 */
#include "support/target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quarrow::testing {

bool TargetIsWindows() {
    const char* binary = std::getenv("QUARROW_TEST_WINDOWS_BINARY");
    return binary != nullptr && *binary != '\0';
}

std::string TargetModuleName() { return TargetIsWindows() ? "quarrow.exe" : "quarrow"; }

std::string TargetPath(std::string path) {
    if (TargetIsWindows()) std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace quarrow::testing
