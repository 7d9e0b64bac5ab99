// The text that ends a run when a failure goes unhandled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow {

// "Exception %s in module %s at %p.\n%s%s", cut after 1023 characters.
std::string FormatFailureReport(std::string_view kindName, std::string_view moduleName, std::uint32_t codeOffset,
                                std::string_view message);

}  // namespace quarrow
