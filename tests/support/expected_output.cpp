#include "support/expected_output.h"

#include <regex>

#include "support/target.h"

namespace quarrow::testing {

std::string StatisticsLines(std::string_view editionLine, unsigned entries, unsigned present) {
    unsigned percent = entries == 0 ? 0 : static_cast<unsigned>(present * 100ull / entries);
    return std::string(editionLine) + "\r\nFile entries: " + std::to_string(entries) +
           "\r\nActual files: " + std::to_string(present) + " (" + std::to_string(percent) + "%)\r\n\r\n";
}

std::string Percentages(unsigned done, unsigned entries) {
    std::string text;
    for (unsigned d = 1; d <= done; ++d) {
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

std::string MaskReportAddress(std::string text) {
    static const std::regex address(" in module (quarrow|quarrow\\.exe) at [0-9A-F]{8}\\.\n");
    return std::regex_replace(text, address, " in module $1 at XXXXXXXX.\n");
}

}  // namespace quarrow::testing
