/*
 * Builds path strings by plain joining, with no normalising: an empty folder still leaves a
 * leading separator.
 */
#include "platform/paths.h"

#include <algorithm>

namespace quarrow {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    joined += kPathSeparator;
    joined.append(name);
    return joined;
}

std::string JoinComponents(const std::vector<std::string>& components, std::size_t count) {
    std::string joined;
    // Clamping lets the header's default count, the largest size_t, mean every component.
    count = std::min(count, components.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) joined += '/';
        joined += components[k];
    }
    return joined;
}

}  // namespace quarrow
