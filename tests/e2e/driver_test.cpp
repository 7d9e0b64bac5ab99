// Whole runs of the quarrow binary: console bytes, exit status and files made.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/expected_output.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

// What an extractor shows for an empty table.
const std::string kEmptyExtraction = "Extracted: \r\n\r\nExtraction finished!";

// Fixture for whole runs of the binary. gtest builds a new fixture object for each test, so each
// test starts with a TempFolder of its own. That folder is also the program's working folder:
// relative names such as "in.vdk" resolve there, and FolderNames sees what a run left behind.
// Loops inside one test share the folder and must tidy up between cases.
class DriverRun : public ::testing::Test {
protected:
    // The default input is one line end, enough to finish the wait that closes a run. The check on
    // standard error is an EXPECT, so a failure there still returns the run and the caller's own
    // checks follow.
    ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = "\n") {
        ProgramOptions options;
        options.workingFolder = folder.Path();
        options.input = input;
        ProgramRun run = RunProgram(QuarrowBinary(), arguments, options);
        EXPECT_EQ(run.err, "") << "nothing may go to standard error";
        // Masked before any test compares the text, so whole outputs can be tested for equality
        // against what Report builds.
        run.out = MaskReportAddress(run.out);
        return run;
    }

    // Lists direct children only, since directory_iterator does not descend. Its order is
    // unspecified, hence the sort before names are compared with a fixed list.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
};

TEST_F(DriverRun, WithoutArgumentShowsTheBannerAndWaits) {
    // No argument at all and one empty argument must behave alike: neither is taken as an archive
    // name to open.
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        auto run = Run(arguments);
        EXPECT_EQ(run.out, kBanner);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(FolderNames().empty());
    }
}

TEST_F(DriverRun, FinalWaitEndsAtTheEndOfInputOrALineEnd) {
    // Covers immediate end of input, LF, CR, CRLF, the single byte 0x1A and text that ends without
    // a line end. The output must equal the bare banner each time, so typed characters are not
    // echoed.
    for (const auto& input :
         std::vector<std::string>{"", "\n", "x\r", "abc\r\n", std::string("\x1a", 1), "no line end"}) {
        auto run = Run({}, input);
        EXPECT_EQ(run.out, kBanner);
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(DriverRun, MissingArchive) {
    // "-h" and "/x" look like options but are treated as archive names, and the report repeats
    // them unchanged.
    for (const auto& name : std::vector<std::string>{"nope.vdk", "-h", "/x"}) {
        auto run = Run({name});
        EXPECT_EQ(run.out, kBanner + Report("EFOpenError", "Cannot open file " + name + "."));
        EXPECT_EQ(run.status, 1);
    }
}

TEST_F(DriverRun, ArchiveThatIsAFolderCannotBeOpened) {
    std::filesystem::create_directory(folder / "dir.vdk");
    auto run = Run({"dir.vdk"});
    EXPECT_EQ(run.out, kBanner + Report("EFOpenError", "Cannot open file dir.vdk."));
    EXPECT_EQ(run.status, 1);
}

TEST_F(DriverRun, MacRetailGoesStraightToTheWait) {
    // The first word, 24 in big-endian order, selects this edition. The 3 after it has no effect:
    // no statistics, name list or output folder follow.
    folder.Write("mac.vdk", BigEndianWords({24, 3, 0, 0}));
    auto run = Run({"mac.vdk"});
    EXPECT_EQ(run.out, kBanner + "Mac Retail Version detected!\r\nNot yet implemented. Program will close now.\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"mac.vdk"});
}

struct MissingListCase {
    std::string archive;
    std::string editionLine;
    std::string listName;
};

TEST_F(DriverRun, MissingNameListEndsTheRunBeforeTheFolderIsMade) {
    const MissingListCase cases[] = {
        {LittleEndianWords({24, 0}), "PC Retail Version detected!", "Retail.txt"},
        {LittleEndianWords({25, 0}), "PC Shareware Version detected!", "Retail.txt"},
        {BigEndianWords({25, 0}), "Mac Shareware Version detected!", "Retail.txt"},
        {LittleEndianWords({0}), "Prerelease Demo detected!", "Demo.txt"},
    };
    // The expected text fixes the order of steps: edition line and statistics first, then the name
    // list is opened, and only after that is the output folder made.
    for (const auto& [archive, editionLine, listName] : cases) {
        folder.Write("in.vdk", archive);
        // The other edition's list does not stand in for the missing one.
        folder.Write(listName == "Demo.txt" ? "Retail.txt" : "Demo.txt", "");
        auto run = Run({"in.vdk"});
        EXPECT_EQ(run.out, kBanner + StatisticsLines(editionLine, 0, 0) +
                               Report("EFOpenError", "Cannot open file " + listName + "."));
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(std::filesystem::exists(folder / "in"));
        // Both names are removed because each case wrote one of them, and remove merely returns
        // false for a file that does not exist. A Demo.txt left by the first case would let the
        // demo case find its list.
        std::filesystem::remove(folder / "Demo.txt");
        std::filesystem::remove(folder / "Retail.txt");
    }
}

struct EditionCase {
    std::string archive;
    std::string editionLine;
    std::string listName;
    unsigned entries;
};

TEST_F(DriverRun, EachEditionNamesItselfLoadsItsListAndMakesTheFolder) {
    const EditionCase cases[] = {
        {LittleEndianWords({24, 0}), "PC Retail Version detected!", "Retail.txt", 0},
        {LittleEndianWords({25, 0}), "PC Shareware Version detected!", "Retail.txt", 0},
        {BigEndianWords({25, 0}), "Mac Shareware Version detected!", "Retail.txt", 0},
        {LittleEndianWords({0}), "Prerelease Demo detected!", "Demo.txt", 0},
        // A demo whose count is 24 is taken for a PC retail archive with count 0.
        {LittleEndianWords({24, 0, 0}), "PC Retail Version detected!", "Retail.txt", 0},
    };
    // With no entries to name, an empty list file is enough for the run to succeed.
    for (const auto& [archive, editionLine, listName, entries] : cases) {
        folder.Write("in.vdk", archive);
        folder.Write(listName, "");
        auto run = Run({"in.vdk"});
        EXPECT_EQ(run.out, kBanner + StatisticsLines(editionLine, entries, 0) + kEmptyExtraction) << editionLine;
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(std::filesystem::is_directory(folder / "in"));
        // Folder and list go after each case; otherwise the next case could pass on a folder or
        // list that an earlier one left.
        std::filesystem::remove_all(folder / "in");
        std::filesystem::remove(folder / listName);
    }
}

TEST_F(DriverRun, CountTooLargeForTheTable) {
    // 0x20000000 entries at four bytes a table slot come to 2^31 bytes, one more than a signed
    // 32-bit integer can hold.
    folder.Write("big.vdk", LittleEndianWords({24, 0x20000000}));
    // The list is present so that a missing one cannot be the cause of the failure.
    folder.Write("Retail.txt", "");
    auto run = Run({"big.vdk"});
    // The run stops between the edition line and the statistics, so no statistics are expected.
    EXPECT_EQ(run.out, kBanner + "PC Retail Version detected!\r\n" + Report("ERangeError", "Range check error."));
    EXPECT_EQ(run.status, 1);
}

TEST_F(DriverRun, OutputToAFullDeviceFailsTheRun) {
    ProgramOptions options;
    options.workingFolder = folder.Path();
    // Every write to /dev/full fails for lack of space on Linux. Run has no parameter for the
    // output file, so this test calls RunProgram itself and checks only the status and standard
    // error.
    options.outputFile = "/dev/full";
    auto run = RunProgram(QuarrowBinary(), {}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace quarrow::testing
