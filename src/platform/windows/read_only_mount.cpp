/*
 * Stands in for mounting on Windows: the queries answer no, and the two actions do nothing but set
 * an error text and return failure.
 */
#include "platform/read_only_mount.h"

namespace quarrow {

bool MountingAvailable() noexcept { return false; }

bool IsMountPoint(const std::string&) noexcept { return false; }

bool IsServedMount(const std::string&) noexcept { return false; }

int ServeReadOnly(ReadOnlyTree&, const MountSettings&, std::string& error) {
    error = "mounting is not available on Windows (use vdk extract)";
    return 2;
}

bool Unmount(const std::string&, std::string& error) {
    error = "mounting is not available on Windows";
    return false;
}

}  // namespace quarrow
