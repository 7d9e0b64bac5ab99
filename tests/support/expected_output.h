// Expected console texts of quarrow runs, for comparing stdout byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace quarrow::testing {

inline const std::string kBanner =
    "Quorvane's Valdrekka Extractor\r\n"
    "Build 9 - 14 XI 2015\r\n"
    "\r\n"
    "Usage: quarrow [input.vdk]\r\n"
    "\r\n";

// The edition line and the three statistics lines.
std::string StatisticsLines(std::string_view editionLine, unsigned entries, unsigned present);

// "Extracted: ", the percentages after each of `entries` table entries, and
// with `finished` the two line ends and "Extraction finished!".
std::string ProgressText(unsigned entries, bool finished = true);
// The percentages shown after the first `done` of `entries` table entries.
std::string Percentages(unsigned done, unsigned entries);

// The failure report with "XXXXXXXX" for the code address, which differs between builds.
std::string Report(std::string_view kind, std::string_view message);

// Replaces the code address of every failure report in `text` by "XXXXXXXX".
std::string MaskReportAddress(std::string text);

}  // namespace quarrow::testing
