/*
 * Composes the console text that a run should print, and masks the one part of real output that
 * varies. Report writes XXXXXXXX where the address belongs and MaskReportAddress puts the same
 * into captured text, so the two can be compared as plain strings.
 */
#include "support/expected_output.h"

#include <algorithm>

#include "support/target.h"

namespace quarrow::testing {

std::string StatisticsLines(std::string_view editionLine, unsigned entries, unsigned present) {
    // Rounded down, so 2 of 3 gives 66. The ull widens the product before it can overflow, and no
    // entries count as 0%.
    unsigned percent = entries == 0 ? 0 : static_cast<unsigned>(present * 100ull / entries);
    return std::string(editionLine) + "\r\nFile entries: " + std::to_string(entries) +
           "\r\nActual files: " + std::to_string(present) + " (" + std::to_string(percent) + "%)\r\n\r\n";
}

std::string Percentages(unsigned done, unsigned entries) {
    std::string text;
    for (unsigned d = 1; d <= done; ++d) {
        // Always three digits, then four backspaces that return to the start of the number: 1 of 3
        // gives 033%. With done at 0 the loop never divides.
        unsigned percent = static_cast<unsigned>(d * 100ull / entries);
        text += static_cast<char>('0' + percent / 100);
        text += static_cast<char>('0' + percent / 10 % 10);
        text += static_cast<char>('0' + percent % 10);
        text += "%\b\b\b\b";
    }
    return text;
}

std::string ProgressText(unsigned entries, bool finished) {
    return "Extracted: " + Percentages(entries, entries) + (finished ? "\r\n\r\nExtraction finished!" : "");
}

std::string Report(std::string_view kind, std::string_view message) {
    return "Exception " + std::string(kind) + " in module " + TargetModuleName() + " at XXXXXXXX.\n" +
           std::string(message) + "\r\n";
}

// " in module quarrow at 0040A1B2.\n" (or quarrow.exe): the address becomes XXXXXXXX.
std::string MaskReportAddress(std::string text) {
    // Neither pattern matches the other's text, since " at " must follow the module name directly.
    for (const std::string module : {" in module quarrow at ", " in module quarrow.exe at "}) {
        for (std::size_t at = text.find(module); at != std::string::npos; at = text.find(module, at + 1)) {
            const std::size_t address = at + module.size();
            if (text.compare(address + 8, 2, ".\n") != 0) continue;
            const bool hex = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(address),
                                         text.begin() + static_cast<std::ptrdiff_t>(address + 8),
                                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
            // Eight characters replace eight, so positions found later stay valid.
            if (hex) text.replace(address, 8, "XXXXXXXX");
        }
    }
    return text;
}

}  // namespace quarrow::testing
