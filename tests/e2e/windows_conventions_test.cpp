// Conventions of the Windows build, checked against quarrow.exe under Wine. On this
// system's own build these tests are skipped.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/extraction_fixture.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

class WindowsConventions : public ExtractionTest {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests below can rely on
    // Windows path rules without checks of their own.
    void SetUp() override {
        if (!TargetIsWindows()) GTEST_SKIP() << "Windows build only";
    }

    // Everything the run made lies in the output folder.
    void ExpectNothingOutside() {
        // The iterator doesn't descend, so only the top level is compared, and the names must
        // match exactly; whatever lies inside "in" is accepted.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "in" || name == "in.vdk" || name == "Retail.txt" || name == "Demo.txt") << name;
        }
    }
};

TEST_F(WindowsConventions, DeviceNamesAreRefused) {
    // The lines vary letter case, an extension, a space before the extension, and a device below a
    // folder with either slash.
    for (const std::string line : {"CON", "nul.txt", "data\\com1.bin", "Lpt9", "aux .dat", "x/PRN"}) {
        // Each round extracts into the same folder, so the last round's output has to go before
        // Outputs() is read.
        std::filesystem::remove_all(folder / "in");
        auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("dev"))}), line + "\n",
                           Edition::EditionPcRetail);
        // The whole output is compared, so nothing may follow the report. Lines count from 0, and
        // the message quotes the line as it was written.
        EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 1, 1) +
                               "Extracted: " + Report("EUnsafePath", "Name list line 0 names a device: " + line + "."));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Outputs().empty());
    }
    // Names that only begin like a device are files.
    std::filesystem::remove_all(folder / "in");
    auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("ok"))}), "console.txt\n",
                       Edition::EditionPcRetail);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"console.txt", "ok"}}));
}

TEST_F(WindowsConventions, RootedAndDriveLinesStayInTheOutputFolder) {
    // In order: rooted on the current drive, absolute with a drive, relative to a drive's current
    // folder, and a network share.
    for (const std::string line : {"\\rooted.txt", "C:\\drive.txt", "C:relative.txt", "\\\\server\\share\\x.txt"}) {
        std::filesystem::remove_all(folder / "in");
        auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("x"))}), line + "\n",
                           Edition::EditionPcRetail);
        // Either outcome passes, a finished run or a file that could not be created; what is fixed
        // is where files may appear.
        EXPECT_TRUE(run.status == 0 || run.out.find("Exception EFCreateError") != std::string::npos) << line << run.out;
        ExpectNothingOutside();
    }
    std::filesystem::remove_all(folder / "in");
    auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("r"))}), "\\rooted.txt\n",
                       Edition::EditionPcRetail);
    EXPECT_EQ(run.status, 0);
    // The leading backslash is dropped, so \rooted.txt lands as rooted.txt inside the output
    // folder.
    EXPECT_EQ(Outputs(), (Files{{"rooted.txt", "r"}}));
}

TEST_F(WindowsConventions, ForwardSlashIsNoSeparatorForTheExtensionRule) {
    // For x.y/input the last period is the one in x.y: the output folder is x.
    auto run = ExtractNamed("x.y/input", BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("a"))}),
                            "x.y/input");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(FilesBelow(folder / "x"), (Files{{"0.xxx", "a"}}));
}

TEST_F(WindowsConventions, PathWithSpacesArrivesWhole) {
    // Were the command line split at the space, the program would get "my" and "archive.vdk" as
    // two arguments.
    auto run = ExtractNamed("my archive.vdk", BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("s"))}),
                            "my archive.vdk");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(FilesBelow(folder / "my archive"), (Files{{"0.xxx", "s"}}));
}

}  // namespace
}  // namespace quarrow::testing
