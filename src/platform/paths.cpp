#include "platform/paths.h"

namespace quarrow {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    joined += kPathSeparator;
    joined.append(name);
    return joined;
}

}  // namespace quarrow
