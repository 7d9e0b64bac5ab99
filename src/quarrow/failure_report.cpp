/*
 * Builds the report text in memory, from the kind and module down to the message, and prints
 * nothing itself.
 */
#include "failure_report.h"

#include <cstdio>

namespace quarrow {

std::string FormatFailureReport(std::string_view kindName, std::string_view moduleName, std::uint32_t codeOffset,
                                std::string_view message) {
    // Eight digits and the terminating zero, so 0x1A2B reads 00001A2B.
    char address[9];
    std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(codeOffset));

    std::string text = "Exception ";
    text.append(kindName);
    text += " in module ";
    text.append(moduleName);
    text += " at ";
    text += address;
    text += ".\n";
    text.append(message);
    if (!message.empty() && message.back() != '.') text += '.';

    constexpr std::size_t kLongestReport = 1023;
    // The cut comes last and counts bytes, so a long message loses its end, the added full stop
    // included.
    if (text.size() > kLongestReport) text.resize(kLongestReport);
    return text;
}

}  // namespace quarrow
