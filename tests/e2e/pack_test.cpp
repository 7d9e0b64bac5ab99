// vdk pack: archives of every edition that quarrow extracts back to the files they
// were made of, and the packer's errors.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/expected_output.h"
#include "support/run_program.h"
#include "support/sample_archive.h"
#include "support/sample_data.h"
#include "support/target.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

class Packing : public ::testing::Test {
protected:
    ProgramRun Pack(std::vector<std::string> arguments) {
        ProgramOptions options;
        options.workingFolder = folder.Path();
        arguments.insert(arguments.begin(), "pack");
        return RunProgram(VdkBinary(), arguments, options);
    }

    // quarrow on out.vdk with the list copied to the name quarrow looks for.
    Files ExtractBack(const std::string& listName, const std::string& list) {
        folder.Write(listName, list);
        std::filesystem::remove_all(folder / "out");
        ProgramOptions options;
        options.workingFolder = folder.Path();
        options.input = "\n";
        auto run = RunProgram(QuarrowBinary(), {"out.vdk"}, options);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("Extraction finished!"), std::string::npos) << run.out;
        return FilesBelow(folder / "out");
    }

    void WriteFiles(const Files& files) {
        for (const auto& [name, bytes] : files) folder.Write("in/" + name, bytes);
    }

    TempFolder folder;
};

struct RoundTripCase {
    std::string name;
    std::string edition;
    std::vector<std::string> mode;
};

class PackRoundTrip : public Packing, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(PackRoundTrip, QuarrowExtractsTheSameFiles) {
    const auto& c = GetParam();
    const bool demo = c.edition == "demo";
    Files files = {{"readme.txt", ToString(TextLikeData(3000, 1))},
                   {"data/maps/one.map", ToString(TextLikeData(70000, 2))},
                   {"data/noise.bin", ToString(NoiseData(5000, 3))},
                   {"data/runs.bin", ToString(RunData(9000, 4))},
                   {"empty.txt", ""},
                   {"3.xxx", "an entry without a name"},
                   {"last.txt", ToString(TextLikeData(777, 5))}};
    WriteFiles(files);
    // Line 3 is empty (3.xxx), line 4 names a file that is not there (absent),
    // line 7 is empty without a file (absent).
    std::string list =
        "readme.txt\r\ndata\\maps\\one.map\r\ndata/noise.bin\r\n\r\nmissing.bin\r\ndata\\runs.bin\r\n"
        "empty.txt\r\n\r\nlast.txt\r\n";
    folder.Write("list.txt", list);
    std::vector<std::string> arguments = {"--edition", c.edition, "--input",        "in", "--list", "list.txt",
                                          "--output",  "out.vdk", "--allow-missing"};
    arguments.insert(arguments.end(), c.mode.begin(), c.mode.end());
    auto run = Pack(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ExtractBack(demo ? "Demo.txt" : "Retail.txt", list), files);
}

INSTANTIATE_TEST_SUITE_P(
    Editions, PackRoundTrip,
    ::testing::Values(RoundTripCase{"DemoStored", "demo", {"--store"}}, RoundTripCase{"DemoCompressed", "demo", {}},
                      RoundTripCase{"PcSharewareFast", "pc-shareware", {"--compress", "--level", "fast"}},
                      RoundTripCase{"PcSharewareBest", "pc-shareware", {"--level", "best"}},
                      RoundTripCase{"DemoFastest", "demo", {"--level", "fastest"}},
                      RoundTripCase{"PcRetailStored", "pc-retail", {"-s"}},
                      RoundTripCase{"PcRetailBest", "pc-retail", {"-c", "-L", "best"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Packing, MacSharewareRoundTripByNumbers) {
    Files files = {{"0.fog", std::string(8192, 'f')},
                   {"1.img", std::string("\x00\x02\x00\x04", 4) + "8 bytes!"},
                   {"3.snd", std::string("\x00\x01\x00\x01", 4) + "pcm"},
                   {"4.xxx", ""},
                   {"190.til", "tile"}};
    WriteFiles(files);
    auto run = Pack({"-e", "mac-shareware", "-i", "in", "-o", "out.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The summary goes to standard error, with units; standard output stays empty.
    const auto archiveBytes = std::filesystem::file_size(folder / "out.vdk");
    std::string summary = "vdk: out.vdk: 191 entries, 5 files, 8215 bytes (8.0K) packed into ";
    summary.append(std::to_string(archiveBytes)).append(" bytes (9.5K)\n");
    EXPECT_EQ(run.err, summary);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ExtractBack("Retail.txt", ""), files);
    EXPECT_EQ(Pack({"-q", "-e", "mac-shareware", "-i", "in", "-o", "out.vdk"}).err, "");

    // A file that no extraction gives back is left out, and the note says which names are.
    folder.Write("in/7.wav", "not an extension of the edition");
    run = Pack({"-e", "mac-shareware", "-i", "in", "-o", "out.vdk"});
    EXPECT_NE(run.err.find("7.wav is left out: its name is no entry number with an extension an extraction gives "
                           "(.xxx, .img, .fog, .ter, .til, .snd)\n"),
              std::string::npos)
        << run.err;
}

TEST_F(Packing, NothingToPackIsAnErrorInEveryEdition) {
    std::filesystem::create_directory(folder / "in");
    folder.Write("list.txt", "");
    for (const std::string edition : {"demo", "pc-shareware", "pc-retail", "mac-shareware"}) {
        auto run = Pack({"-e", edition, "-i", "in", "-l", "list.txt", "-o", "out.vdk"});
        EXPECT_EQ(run.status, 2) << edition;
        EXPECT_EQ(run.err, "vdk: no file to pack in in: no archive written\n") << edition;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.vdk"));
    }
}

TEST_F(Packing, DemoTableThatWouldReadAsAnotherEditionGetsAnAbsentEntry) {
    std::string list;
    Files files;
    for (int i = 0; i < 24; ++i) {
        const std::string number = std::to_string(i);
        files[std::string(1, 'f').append(number)] = std::string("entry ").append(number);
        list.append(1, 'f').append(number).append(1, '\n');
    }
    WriteFiles(files);
    folder.Write("list.txt", list);
    auto run = Pack({"-e", "demo", "-i", "in", "-l", "list.txt", "-o", "out.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("absent entries were added"), std::string::npos);
    EXPECT_EQ(ExtractBack("Demo.txt", list), files);
}

TEST_F(Packing, TheSampleArchivesFilesPackBackToTheSameFiles) {
    auto sample = MakeSampleArchive();
    WriteFiles(sample.files);
    folder.Write("list.txt", sample.nameList);
    for (const std::string level : {"fastest", "fast", "best"}) {
        // The list names an entry that the archive lacks, as the game's lists do.
        auto run =
            Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk", "-L", level, "--allow-missing"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ExtractBack("Retail.txt", sample.nameList), sample.files);
    }
}

TEST_F(Packing, ErrorsLeaveNoArchiveBehind) {
    folder.Write("out.vdk", "an older archive");
    folder.Write("in/a.txt", "a");
    folder.Write("list.txt", "a.txt\n..\\escape.txt\n");
    // A file of 2^29 bytes (sparse) is one byte too large for a PC entry.
    { std::ofstream big(folder / "in" / "big.bin"); }
    std::filesystem::resize_file(folder / "in" / "big.bin", std::uintmax_t{1} << 29);
    folder.Write("biglist.txt", "a.txt\nbig.bin\n");
    for (int i = 0; i < 3; ++i) {
        std::filesystem::resize_file(folder.Write("mac/" + std::to_string(i) + ".xxx", ""), 0x7FFFFFF0);
    }

    struct ErrorCase {
        std::vector<std::string> arguments;
        std::string message;
        int status;
    };
    // What the packer finds wrong leaves nothing written (status 2); a command line it
    // cannot take names the option (status 2 as well).
    const ErrorCase cases[] = {
        {{"-e", "pc-retail", "-i", "nothere", "-l", "list.txt", "-o", "out.vdk"},
         "vdk: input folder nothere does not exist\n",
         2},
        {{"-e", "pc-retail", "-i", "in", "-l", "nolist.txt", "-o", "out.vdk"},
         "vdk: cannot open name list nolist.txt: ",  // and the system's reason
         2},
        {{"-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk"},
         "vdk: name list line 2 (entry 1) leads out of the folder: ..\\escape.txt\n",
         2},
        {{"-e", "pc-retail", "-i", "in", "-l", "biglist.txt", "-o", "out.vdk", "-s"},
         "vdk: entry 1 (" + TargetPath("in/big.bin") +
             ") is too large for the archive: 536870912 bytes, at most 536870911\n",
         2},
        {{"-e", "mac-shareware", "-i", "mac", "-o", "out.vdk"}, "vdk: the archive would reach 4 GiB\n", 2},
        {{"-e", "pc-retail", "-i", "in", "-o", "out.vdk"}, "--list is required for this edition", 2},
        {{"-e", "xbox", "-i", "in", "-o", "out.vdk"},
         "unknown edition 'xbox' (demo, pc-shareware, pc-retail or mac-shareware)",
         2},
        {{"-e", "mac-shareware", "-i", "in", "-o", "out.vdk", "-c"},
         "mac-shareware archives hold their entries raw: --compress does not apply",
         2},
        {{"-e", "demo", "-i", "in", "-l", "list.txt"}, "--output is required", 2},
        {{"--level"}, "--level", 2},
    };
    for (const auto& [arguments, message, status] : cases) {
        auto run = Pack(arguments);
        EXPECT_EQ(run.status, status) << message;
        if (message.back() == '\n') EXPECT_EQ(run.err, message);
        else EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("vdk: ", 0), 0u) << run.err;
        EXPECT_EQ(ReadFileBytes(folder / "out.vdk"), "an older archive");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.vdk.partial"));
    }
}

TEST_F(Packing, AFullDiskIsSaidSoAndNamesTheArchiveNotItsTemporaryFile) {
    folder.Write("out.vdk", "an older archive");
    folder.Write("in/big.bin", ToString(NoiseData(300000, 5)));
    folder.Write("list.txt", "big.bin\n");
    ProgramOptions options;
    options.workingFolder = folder.Path();
    options.fileSizeLimit = 100000;
    auto run =
        RunProgram(VdkBinary(), {"pack", "-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk"}, options);
    EXPECT_EQ(run.status, 2);
    // Wine reports a write past the file size limit as a general failure.
    EXPECT_EQ(run.err, TargetIsWindows() ? "vdk: cannot write out.vdk\n" : "vdk: Disk full writing out.vdk\n");
    EXPECT_EQ(ReadFileBytes(folder / "out.vdk"), "an older archive");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.vdk.partial"));
}

TEST_F(Packing, EveryLeftOutFileIsANoteAndNoFileAtAllIsAnError) {
    // Mac entries are files named by number and extension: these two are neither.
    folder.Write("in/0.dat", "zero");
    folder.Write("in/1.txt", "one");
    auto run = Pack({"-e", "mac-shareware", "-i", "in", "-o", "out.vdk"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("vdk: in/0.dat is left out"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vdk: in/1.txt is left out"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vdk: no file to pack in in: no archive written"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.vdk"));

    folder.Write("in/2.xxx", "two");
    folder.Write("in/extra/3.xxx", "three, but in a folder");
    run = Pack({"-e", "mac-shareware", "-i", "in", "-o", "out.vdk"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vdk: in/0.dat is left out"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vdk: in/extra/3.xxx is left out"), std::string::npos) << run.err;
    EXPECT_EQ(ExtractBack("Retail.txt", ""), (Files{{"2.xxx", "two"}}));

    // A name list that names none of the folder's files.
    folder.Write("list.txt", "a.txt\n");
    run = Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "pc.vdk"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("vdk: in/2.xxx is left out: no name list line names it"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "pc.vdk"));
}

// Absent entries are part of the format, but a line that names no file is most
// often a mistake (a list in another character set, the wrong folder): the archive
// is written, and the exit status says so, even under -q, unless it is meant.
TEST_F(Packing, ALineThatNamesNoFileIsSaidAndExitsOneUnlessAllowed) {
    folder.Write("in/b.txt", "bee");
    folder.Write("list.txt", "b.txt\r\n\r\nmissing.txt\r\n");
    auto run = Pack({"-q", "-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vdk: 1 name list line names no file: left absent (--allow-missing when that is meant)\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "out.vdk"));
    run = Pack({"-q", "-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk", "--allow-missing"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // An empty line is an absent entry by the list's own say: nothing to tell.
    folder.Write("list.txt", "b.txt\r\n\r\n");
    run = Pack({"-q", "-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk"});
    EXPECT_EQ(run.status, 0) << run.err;

    // A byte order mark before the first line becomes part of entry 0's name, as the
    // game reads the list: said, since an editor puts it there unseen.
    folder.Write("list.txt",
                 "\xEF\xBB\xBF"
                 "b.txt\r\nb.txt\r\n");
    run = Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vdk: list.txt begins with a byte order mark: entry 0's name holds it, as the game reads "
                           "the list\n"),
              std::string::npos)
        << run.err;
}

// The progress line is redrawn in place: a line wider than the terminal would wrap
// and leave a stale copy on every redraw. -q hides it with the notes.
TEST_F(Packing, TheProgressLineFitsTheTerminalAndQuietHidesIt) {
    if (TargetIsWindows()) GTEST_SKIP() << "the tests' terminal is a POSIX pseudo-terminal";
    // Optimal parsing of a few mebibytes: long enough for several redraws.
    folder.Write("in/text.txt", ToString(TextLikeData(6u << 20, 7)));
    folder.Write("list.txt", "text.txt\r\n");
    const std::vector<std::string> pack = {"pack",     "-e", "pc-retail", "-i",      "in",  "-l",
                                           "list.txt", "-o", "out.vdk",   "--level", "best"};
    ProgramOptions narrow;
    narrow.workingFolder = folder.Path();
    narrow.errorTerminalColumns = 40;
    auto run = RunProgram(VdkBinary(), pack, narrow);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t drawn = 0;
    for (std::size_t at = run.err.find('\r'); at != std::string::npos; at = run.err.find('\r', at + 1)) {
        const std::size_t end = std::min(run.err.find_first_of("\r\n", at + 1), run.err.size());
        const std::string line = run.err.substr(at + 1, end - at - 1);
        if (line.rfind("packing: ", 0) != 0) continue;  // the blank that clears it, a note after it
        EXPECT_LT(line.size(), 40u) << line;
        drawn += line.find("MiB") != std::string::npos;  // sizes with their unit
    }
    EXPECT_GT(drawn, 0u) << run.err;

    std::vector<std::string> quiet = pack;
    quiet.push_back("-q");
    run = RunProgram(VdkBinary(), quiet, narrow);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Hundreds of notes of one kind would hide the one of another kind: a few
// examples and a count.
TEST_F(Packing, NotesThatComeByTheDozenAreGrouped) {
    std::string list;
    for (int i = 0; i < 12; ++i) {
        folder.Write("in/file" + std::to_string(i) + ".bin", "bytes " + std::to_string(i));
        list += "file" + std::to_string(i) + ".bin\r\n";
    }
    folder.Write("list.txt", list);
    auto run = Pack({"-e", "mac-shareware", "-i", "in", "-l", "list.txt", "-o", "out.vdk"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vdk: entry 4 is extracted under its number, not as file4.bin\n"
                           "vdk: ... and 7 more entries are extracted under their numbers, not as their list lines\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("entry 5 is extracted"), std::string::npos) << run.err;

    // Files that no line names, in a PC archive.
    folder.Write("list.txt", "file0.bin\r\n");
    run = Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "pc.vdk"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vdk: ... and 6 more files are left out for the same reason\n"), std::string::npos)
        << run.err;
}

TEST_F(Packing, DryRunPrintsThePlanAndWritesNothing) {
    folder.Write("in/maps/north.map", "north");
    folder.Write("in/b.txt", "bee");
    folder.Write("in/stray.txt", "no line names it");
    folder.Write("list.txt", "b.txt\r\nmissing.txt\r\nmaps\\north.map\r\n");
    auto run = Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt", "--dry-run"});
    EXPECT_EQ(run.status, 1) << run.err;  // missing.txt names no file
    EXPECT_EQ(run.out, "#0 in/b.txt\n#1 absent\n#2 in/maps/north.map\n");
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vdk: in/stray.txt is left out: no name list line names it\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vdk: nothing written (--dry-run): 3 entries, 2 files, 8 bytes\n"), std::string::npos)
        << run.err;
    // With -o too, nothing appears, not even a temporary file.
    run =
        Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk", "--dry-run", "-q", "--allow-missing"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FilesBelow(folder.Path()).size(), 4u);
    // Without either, the command cannot run.
    run = Pack({"-e", "pc-retail", "-i", "in", "-l", "list.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--output is required (or --dry-run, which writes nothing)"), std::string::npos) << run.err;
}

TEST_F(Packing, HelpDocumentsEveryOption) {
    auto run = Pack({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option :
         {"--edition", "--input", "--list", "--output", "--dry-run", "--store", "--compress", "--level", "--help",
          "demo", "pc-shareware", "pc-retail", "mac-shareware", "fastest", "fast", "best"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    ProgramOptions options;
    run = RunProgram(VdkBinary(), {"--version"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("vdk ", 0), 0u);
}

}  // namespace
}  // namespace quarrow::testing
