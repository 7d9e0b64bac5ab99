// The five editions of the archive, by the code the program gives each.
#pragma once

#include <cstdint>

namespace quarrow {

enum class Edition : std::uint8_t {
    EditionDemo = 0,
    EditionPcRetail = 24,
    EditionPcShareware = 25,
    EditionMacRetail = 124,
    EditionMacShareware = 125,
};

}  // namespace quarrow
