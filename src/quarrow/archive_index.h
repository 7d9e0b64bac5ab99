// The edition line and the entry statistics that follow the banner.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quarrow/archive.h"

namespace quarrow {

class Console;

// Recognises the edition, prints its line, reads the entry table and prints the
// statistics. A Mac retail archive prints its two lines and gives no archive. The
// edition line stands even when reading the table fails.
std::optional<Archive> ReadArchiveIndex(std::unique_ptr<ArchiveSource> archiveStream, Console& console);

// "PC Retail Version detected!" and the like.
std::string_view EditionLine(Edition edition);
// "Actual files: N (P%)".
std::string ActualFilesLine(std::uint32_t presentCount, std::uint32_t entryCount);

}  // namespace quarrow
