// A temporary folder in which quarrow runs on an archive and a name list.
#pragma once

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/expected_output.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace quarrow::testing {

class ExtractionTest : public ::testing::Test {
protected:
    // Writes the archive as in.vdk and the list under its edition's name, and runs
    // quarrow on it with Enter on standard input.
    ProgramRun Extract(const Bytes& archive, const std::string& nameList, Edition edition, ProgramOptions options = {});
    // Writes the archive under `archiveName` with an empty one-line Retail.txt and
    // runs quarrow on `argument` (the archive's path as the program is to see it).
    ProgramRun ExtractNamed(const std::string& archiveName, const Bytes& archive, const std::string& argument);
    // The files below the output folder, by relative path.
    std::map<std::string, std::string> Outputs() const { return FilesBelow(folder / "in"); }

    TempFolder folder;
};

std::string EditionLine(Edition edition);
// Banner and statistics lines of a run on an archive of `entries` with `present` real files.
std::string Head(Edition edition, unsigned entries, unsigned present);

}  // namespace quarrow::testing
