// vdk extract run for real on archives the tests build: the files it writes against
// those of a full quarrow run, what it refuses to touch, and what an interrupted or
// failing run leaves behind (never a temporary file, never half a file).
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/extraction_fixture.h"
#include "support/sample_data.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Builds archives and name lists in a scratch folder, runs the vdk program on them there and
// compares the files below "out", both output streams and the exit status. Most tests use the
// archive of WriteMixed, with MixedFiles as the full result and Only to narrow it to a selection;
// ArchiveCases adds damaged ones whose expected bytes come from a real quarrow run. Status 0 means
// the request was met, 1 that entries were damaged, refused or unmatched, and 2 that the run could
// not start or had to stop. Lower folds ASCII letters for results that may differ in case.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class VdkExtract : public ExtractionTest {
protected:
    // Puts the extract command "x" before the arguments and sets the working folder, replacing one
    // already in the options. Tests can therefore use relative paths, and messages show those
    // paths as typed.
    ProgramRun Run(std::vector<std::string> arguments, ProgramOptions options = {}) {
        options.workingFolder = folder.Path();
        arguments.insert(arguments.begin(), "x");
        return RunProgram(VdkBinary(), arguments, options);
    }
    Files Out() const { return FilesBelow(folder / "out"); }

    // Stored and compressed entries in folders, one absent, one named by number.
    void WriteMixed() {
        std::vector<PcEntry> entries = {PcEntry::Compressed(TextLikeData(5000, 1)), PcEntry::Stored(NoiseData(300, 2)),
                                        PcEntry::Marker(), PcEntry::Compressed(TextLikeData(20000, 3)),
                                        PcEntry::Stored(ToBytes("the last one"))};
        folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail, entries)));
        folder.Write("Retail.txt", "Docs\\Readme.txt\r\ndata\\noise.bin\r\n\r\ndata\\maps\\North.map\r\n\r\n");
    }
    // The data is generated again from the same sizes and seeds as in WriteMixed. A change to one
    // of them has to be made in both places.
    Files MixedFiles() const {
        return {{"Docs/Readme.txt", ToString(TextLikeData(5000, 1))},
                {"data/noise.bin", ToString(NoiseData(300, 2))},
                {"data/maps/North.map", ToString(TextLikeData(20000, 3))},
                {"4.xxx", "the last one"}};
    }
    static Files Only(const Files& files, const std::vector<std::string>& names) {
        Files kept;
        // at() throws for a name that is not in the full set, so a misspelt expectation fails
        // instead of quietly asking for an empty file.
        for (const auto& name : names) kept[name] = files.at(name);
        return kept;
    }
};

// The edition is there for the quarrow run, which has to be told it; vdk gets the archive alone.
// The status is the one expected from vdk.
struct ArchiveCase {
    const char* name;
    Bytes archive;
    Edition edition;
    int status;  // 1 where vdk names damaged entries
};

// The order counts: another test takes the damaged archive by its index 1.
std::vector<ArchiveCase> ArchiveCases() {
    // A compressed entry that runs on past its stream, a stored one cut by the
    // archive's end (the piece buffer fills it); Mac entries past the end.
    std::vector<PcEntry> damaged = {PcEntry::Stored(NoiseData(5000, 7)), PcEntry::Compressed(TextLikeData(4000, 8)),
                                    PcEntry::Stored(ToBytes("short")), PcEntry::Compressed(TextLikeData(700, 9))};
    // Both headers are changed after the entries were made. Entry 1 claims 6000 bytes from a
    // stream of 4000. Entry 2 holds 5 bytes and claims 9000, so it takes in the bytes of entry 3
    // and, past the archive's end, what earlier stored data left in the piece buffer.
    damaged[1].header = 6000 | 0x20000000u;
    damaged[2].header = 9000;
    // The last one's length comes out negative: quarrow's run ends there.
    Bytes mac =
        BuildMacArchive({MacEntry::Of(Bytes(100, 'A')), MacEntry::Of(NoiseData(60, 3)), MacEntry::Of(Bytes(9, 'C'))});
    // The 20 bytes removed are more than the 9 of the last entry, so the archive now ends before
    // that entry begins, and the entry before it is cut short as well.
    mac.resize(mac.size() - 20);
    return {
        {"sound",
         BuildPcArchive(Edition::EditionPcRetail,
                        {PcEntry::Compressed(TextLikeData(3000, 4)), PcEntry::Stored(NoiseData(5000, 5)),
                         PcEntry::Marker(), PcEntry::Compressed(TextLikeData(9000, 6))}),
         Edition::EditionPcRetail, 0},
        {"damaged", BuildPcArchive(Edition::EditionPcRetail, damaged), Edition::EditionPcRetail, 1},
        {"mac cut", mac, Edition::EditionMacShareware, 1},
    };
}

TEST_F(VdkExtract, WritesWhatAFullQuarrowRunWritesWholeOrInAnySelection) {
    for (const ArchiveCase& c : ArchiveCases()) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "in");
        std::filesystem::remove_all(folder / "out");
        // This run supplies the expected files and also leaves in.vdk and its name list in the
        // folder, which the vdk runs below read.
        Extract(c.archive, "e0.bin\r\nsub\\e1.bin\r\ne2.bin\r\ne3.bin\r\n", c.edition);
        const Files expected = Outputs();
        // With nothing extracted, the loops below would have nothing to compare and pass, so the
        // test stops here in that case.
        ASSERT_GE(expected.size(), 2u);

        auto run = Run({"in.vdk", "-o", "out"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Out() == expected);

        // Each entry alone, and the last ones only: the reader brings the carried
        // state up by itself.
        Files last;
        for (const auto& [name, bytes] : expected) {
            std::filesystem::remove_all(folder / "out");
            Run({"in.vdk", "-o", "out", name});
            // For the damaged archive this is the hard part: the bytes of e2.bin depend on stored
            // data copied before it, although that entry was not asked for and must not appear
            // among the files.
            EXPECT_TRUE(Out() == Files({{name, bytes}})) << name;
        }
        std::filesystem::remove_all(folder / "out");
        // The range may reach past the last entry; numbers that do not exist are ignored as long
        // as the range is well formed.
        Run({"in.vdk", "-o", "out", "#2-9"});
        Files later;
        // The digits 2 and 3 occur only in the names e2.bin and e3.bin, so searching for them
        // picks out entries 2 and up.
        for (const auto& [name, bytes] : expected)
            if (name.find_first_of("23") != std::string::npos) later[name] = bytes;
        EXPECT_TRUE(Out() == later);
    }
}

TEST_F(VdkExtract, DefaultFolderIsQuarrowsAndDamageIsNamed) {
    ArchiveCase damaged = ArchiveCases()[1];
    folder.Write("in.vdk", ToString(damaged.archive));
    folder.Write("Retail.txt", "e0.bin\r\ne1.bin\r\ne2.bin\r\ne3.bin\r\n");
    // Without -o the files go to the folder named after the archive, the same "in" that quarrow
    // uses, so Outputs() finds them. -v lists the written names on stdout, while damage is
    // reported on stderr.
    auto run = Run({"in.vdk", "-v"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "e0.bin\ne1.bin\ne2.bin\ne3.bin\n");
    EXPECT_NE(run.err.find("vdk: #2 e2.bin: truncated: the archive holds"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(written as a full run writes it)"), std::string::npos);
    // Damage changes the exit status but holds nothing back: all four files are there, the
    // truncated one included.
    EXPECT_EQ(Outputs().size(), 4u);
}

// The arguments follow "in.vdk -o out"; the files are names from MixedFiles.
struct SelectCase {
    std::vector<std::string> arguments;
    std::vector<std::string> files;
};

TEST_F(VdkExtract, SelectsByPatternNumberListAndExclude) {
    WriteMixed();
    // The pattern is written in lower case and still has to match Docs/Readme.txt, so matching
    // ignores case. The line ends are CR LF, which must not become part of a pattern.
    folder.Write("wanted.txt", "docs/*\r\n#4\r\n");
    // Patterns, numbers and lists add up, and excludes are then taken away from the sum: "**"
    // selects four files, and dropping the maps and #0 leaves two. The range #1-3 includes the
    // marker at 2, which gives neither a file nor a complaint.
    const std::vector<SelectCase> cases = {
        {{}, {"Docs/Readme.txt", "data/noise.bin", "data/maps/North.map", "4.xxx"}},
        {{"data/**"}, {"data/noise.bin", "data/maps/North.map"}},
        {{"data/*.bin"}, {"data/noise.bin"}},
        {{"data"}, {"data/noise.bin", "data/maps/North.map"}},  // a folder, as tar takes it
        {{"#1-3"}, {"data/noise.bin", "data/maps/North.map"}},
        {{"-T", "wanted.txt"}, {"Docs/Readme.txt", "4.xxx"}},
        {{"**", "--exclude", "**/*.map", "--exclude", "#0"}, {"data/noise.bin", "4.xxx"}},
        // Each use of a repeatable option takes one value, as in tar.
        {{"--exclude", "**/*.map", "data/**"}, {"data/noise.bin"}},
        {{"-T", "wanted.txt", "#1"}, {"Docs/Readme.txt", "data/noise.bin", "4.xxx"}},
    };
    for (const SelectCase& c : cases) {
        std::filesystem::remove_all(folder / "out");
        std::vector<std::string> arguments = {"in.vdk", "-o", "out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto run = Run(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Out() == Only(MixedFiles(), c.files)) << (c.arguments.empty() ? "all" : c.arguments.front());
    }
    // Before the archive too.
    std::filesystem::remove_all(folder / "out");
    auto run = Run({"--exclude", "**/*.map", "in.vdk", "-o", "out", "data/**"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Out() == Only(MixedFiles(), {"data/noise.bin"}));

    // A pattern without a match is an error of status 1, and a list file that cannot be opened one
    // of status 2, since then it is unknown what was asked for.
    run = Run({"in.vdk", "-o", "empty", "nothing*"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vdk: names from Retail.txt (5 lines)\nvdk: nothing matches nothing*\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "empty"));  // nothing to write makes no folder
    run = Run({"in.vdk", "-T", "missing.txt"});
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 tests for a prefix. The system's own reason follows, and its wording
    // is not the same everywhere.
    EXPECT_EQ(run.err.rfind("vdk: cannot open file list missing.txt: ", 0), 0u) << run.err;
}

TEST_F(VdkExtract, UnsafeLinesAndEntriesPastTheListAreReportedAndTheRunGoesOn) {
    std::vector<PcEntry> entries = {PcEntry::Stored(ToBytes("up")), PcEntry::Stored(ToBytes("fine")),
                                    PcEntry::Stored(ToBytes("absolute")), PcEntry::Stored(ToBytes("unnamed"))};
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail, entries)));
    // Three lines for four entries: entry 0 climbs out of the output folder, entry 2 has an
    // absolute path and entry 3 has no line. quarrow would end its run at the first and the last
    // of these; vdk reports them and carries on.
    folder.Write("Retail.txt", "..\\up.txt\r\nfine.txt\r\n\\abs\\olute.txt\r\n");
    auto run = Run({"in.vdk", "-o", "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "vdk: names from Retail.txt (3 lines for 4 entries: #3 named by number)\n"
              "vdk: #0 ../up.txt: Name list line 1 (entry 0) leaves the output folder: ..\\up.txt; not written\n"
              "vdk: #3 3.xxx: past the end of the name list (3 lines): named as an empty line names it\n");
    // An absolute line lands below the output folder, as quarrow puts it.
    EXPECT_TRUE(Out() == Files({{"fine.txt", "fine"}, {"abs/olute.txt", "absolute"}, {"3.xxx", "unnamed"}}));
    EXPECT_FALSE(std::filesystem::exists(folder / "up.txt"));
}

TEST_F(VdkExtract, ALinkInsideTheOutputFolderIsNotFollowed) {
    WriteMixed();
    std::filesystem::create_directories(folder / "out");
    std::filesystem::create_directories(folder / "elsewhere");
    // The link's target is resolved from the folder that holds the link, so "../elsewhere" seen
    // from "out" is the folder created above.
    std::filesystem::create_directory_symlink("../elsewhere", folder / "out" / "data");
    auto run = Run({"in.vdk", "-o", "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vdk: names from Retail.txt (5 lines)\nvdk: #1 data/noise.bin: " + TargetPath("out/data") +
                           " is a symbolic link: not followed\n" + "vdk: #3 data/maps/North.map: " +
                           TargetPath("out/data") + " is a symbolic link: not followed\n");
    EXPECT_TRUE(FilesBelow(folder / "elsewhere").empty());
    EXPECT_EQ(ReadFileBytes(folder / "out" / "4.xxx"), "the last one");

    // This relies on the run before it: Docs/Readme.txt and 4.xxx now exist and are listed as
    // "replace". A dry run reports blocked entries with the same status 1 as a real one.
    auto dry = Run({"in.vdk", "-o", "out", "--dry-run"});
    EXPECT_EQ(dry.out, "replace Docs/Readme.txt\nblocked data/noise.bin\nblocked data/maps/North.map\nreplace 4.xxx\n");
    EXPECT_EQ(dry.status, 1);

    run = Run({"in.vdk", "-o", "out", "--follow-links"});
    EXPECT_EQ(run.status, 0) << run.err;
    // With --follow-links the two files land at the link's target, under paths without the "data"
    // part.
    EXPECT_TRUE(FilesBelow(folder / "elsewhere") == Files({{"noise.bin", ToString(NoiseData(300, 2))},
                                                           {"maps/North.map", ToString(TextLikeData(20000, 3))}}));
}

// Damaged Mac offsets 2 GiB apart claim that much each, zeros past the archive's
// end: 16384 of them, 32 TiB from 128 KiB, more than any disk here holds free.
TEST_F(VdkExtract, EntriesThatMakeMoreThanTheDiskHasFreeAreRefusedBeforeWriting) {
    std::vector<MacEntry> entries(16384, MacEntry::Of(ToBytes("x")));
    // The product is cut to 32 bits, so offsets wrap around, but neighbours still differ by
    // 0x7FFF0000 = 2147418112 modulo 2^32. The 16383 gaps alone make 35181150928896 bytes.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].offset = static_cast<std::uint32_t>(i * 0x7FFF0000u);
    folder.Write("in.vdk", ToString(BuildMacArchive(entries)));
    auto run = Run({"in.vdk", "-o", "out"});
    EXPECT_EQ(run.status, 2);
    // Only the leading digits 3518 are compared, and the amount of free space is left out below,
    // because that depends on the machine.
    EXPECT_EQ(run.err.rfind("vdk: nothing written: the entries make 3518", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" bytes (32T), more than the "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(") free for out (--force writes them anyway)\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    // What fits is written as before.
    auto some = Run({"in.vdk", "-o", "out", "#0", "--dry-run"});
    EXPECT_EQ(some.status, 0) << some.err;
}

TEST_F(VdkExtract, AFullDiskStopsTheRunAndLeavesTheOlderFile) {
    folder.Write("in.vdk",
                 ToString(BuildPcArchive(Edition::EditionPcRetail,
                                         {PcEntry::Stored(ToBytes("small")), PcEntry::Stored(NoiseData(300000, 4)),
                                          PcEntry::Stored(ToBytes("never reached"))})));
    folder.Write("Retail.txt", "small.txt\r\nbig.bin\r\nlast.txt\r\n");
    // The older file shows whether the new data is written under the final name too early: it must
    // survive a write that fails halfway.
    folder.Write("out/big.bin", "the older file");
    ProgramOptions options;
    options.fileSizeLimit = 100000;
    auto run = Run({"in.vdk", "-o", "out"}, options);
    Files expected = {{"small.txt", "small"}, {"big.bin", "the older file"}};
    if (TargetIsWindows()) {
        // Wine reports a write past the file size limit as a general failure, not as
        // a full disk: one entry fails and the run goes on.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "vdk: names from Retail.txt (3 lines)\nvdk: #1 big.bin: Cannot write file out\\big.bin\n");
        expected["last.txt"] = "never reached";
    } else {
        // A full disk would fail the entries after it too, so the run stops with status 2 and
        // last.txt is not attempted. small.txt was finished before and stays.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "vdk: names from Retail.txt (3 lines)\nvdk: #1 big.bin: Disk full writing out/big.bin; nothing "
                  "written under its name, stopped\n");
    }
    EXPECT_TRUE(Out() == expected);
}

TEST_F(VdkExtract, ATerminationSignalDuringALargeEntryLeavesNoTemporaryFile) {
    if (TargetIsWindows()) GTEST_SKIP() << "no POSIX signals for a Windows program";
    // A stored entry that claims 256 MiB in a tiny archive: written piece by piece,
    // it takes a while, and the signal comes once vdk has written a megabyte.
    std::vector<PcEntry> entries = {PcEntry::Stored(ToBytes("done first")), PcEntry::Stored(ToBytes("start"))};
    // Without the compressed flag the whole value is a stored size: 0x10000000 is 268435456 bytes.
    // The archive holds only five of them, and the rest comes from the piece buffer.
    entries[1].header = 0x10000000u;
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail, entries)));
    folder.Write("Retail.txt", "first.txt\r\nhuge.bin\r\n");
    folder.Write("out/huge.bin", "the older file");
    ProgramOptions options;
    // Decides from the process id whether the moment for the signal has come. The proc file is a
    // series of names and numbers, and wchar counts the bytes passed to write calls. A text
    // without that key gives false, so the signal waits.
    options.signalWhen = [](int pid) {
        std::istringstream io(ReadFileBytes("/proc/" + std::to_string(pid) + "/io"));
        for (std::string key; io >> key;) {
            std::uint64_t value = 0;
            io >> value;
            // The first entry is only 10 bytes, so more than 1048576 written bytes mean that vdk
            // is in the middle of huge.bin.
            if (key == "wchar:") return value > (1u << 20);
        }
        return false;
    };
    auto run = Run({"in.vdk", "-o", "out"}, options);
    // A program ended by SIGTERM, signal 15, is reported as 128 + 15 = 143, as shells do.
    EXPECT_EQ(run.status, 128 + 15);  // ended by the signal, after cleaning up
    EXPECT_EQ(run.err,
              "vdk: names from Retail.txt (2 lines)\nvdk: #1 huge.bin: stopped while writing it; nothing written under "
              "its name\n");
    EXPECT_TRUE(Out() == Files({{"first.txt", "done first"}, {"huge.bin", "the older file"}}));
}

// A folder that cannot be made says why, with the user's path; where the folder is
// the one beside the archive, the way out is named.
TEST_F(VdkExtract, AFolderThatCannotBeMadeSaysWhy) {
    WriteMixed();
    // A plain file named "in" takes the place of the default output folder. No entry can be
    // written then, so the status is 2, and the message points to -o.
    folder.Write("in", "a file where the output folder would go");
    auto run = Run({"-q", "in.vdk"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vdk: Cannot create folder in: it is a file, not a folder (-o DIR writes elsewhere)\n");

    // Here the output folder itself is fine and only its subfolder is blocked. Entries 1 and 3
    // each get a message, and the status is 1 instead of 2.
    folder.Write("out/data", "a file where a folder would go");
    run = Run({"-q", "in.vdk", "-o", "out"});
    EXPECT_EQ(run.status, 1);
    const std::string data = TargetIsWindows() ? "out\\data" : "out/data";  // joined as the system joins paths
    EXPECT_EQ(run.err, "vdk: #1 data/noise.bin: Cannot create folder " + data +
                           ": it is a file, not a folder\n"
                           "vdk: #3 data/maps/North.map: Cannot create folder " +
                           data + ": it is a file, not a folder\n");
}

// A read-only file system has no free space to speak of: that is not the reason.
TEST_F(VdkExtract, AReadOnlyFileSystemIsSaidToBeOne) {
    if (TargetIsWindows()) GTEST_SKIP() << "a read-only mount made with unshare";
    WriteMixed();
    std::filesystem::create_directory(folder / "ro");
    ProgramOptions options;
    options.workingFolder = folder.Path();
    // The path of vdk arrives as $0, the first argument after the script. The echo prints vdk's
    // exit status to stdout, which leaves the shell's own status at 0, so a status other than 0
    // means that the mount or unshare failed.
    const std::string script = "mount -t tmpfs -o ro none ro || exit 99; \"$0\" x -q in.vdk -o ro/out; echo $?";
    // unshare -m gives the shell a mount namespace of its own, so the read-only mount is not seen
    // by other processes and disappears with the shell.
    auto run = RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, VdkBinary()}, options);
    if (run.status != 0 || run.out == "99\n") GTEST_SKIP() << "no private read-only mount here: " << run.err;
    EXPECT_EQ(run.out, "2\n");
    EXPECT_EQ(run.err, "vdk: nothing written: ro/out is on a read-only file system\n");
}

TEST_F(VdkExtract, KeepAndDryRunLeaveWhatIsThere) {
    WriteMixed();
    folder.Write("out/Docs/Readme.txt", "mine");
    auto dry = Run({"in.vdk", "-o", "out", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // The word before each path is padded to one width. "replace" is what happens without an
    // option; --keep turns the same line into "keep" and leaves the others alone.
    EXPECT_EQ(dry.out, "replace Docs/Readme.txt\ncreate  data/noise.bin\ncreate  data/maps/North.map\ncreate  4.xxx\n");
    dry = Run({"in.vdk", "-o", "out", "--dry-run", "--keep"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out, "keep    Docs/Readme.txt\ncreate  data/noise.bin\ncreate  data/maps/North.map\ncreate  4.xxx\n");
    EXPECT_TRUE(Out() == Files({{"Docs/Readme.txt", "mine"}}));
    // A dry run into a folder that is not there creates nothing either.
    dry = Run({"in.vdk", "-o", "new", "--dry-run"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));

    // Keeping is what was asked for: a note and exit status 0, as tar -k and unzip -n.
    auto run = Run({"in.vdk", "-o", "out", "-k"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "vdk: names from Retail.txt (5 lines)\nvdk: Docs/Readme.txt: already there, kept\n");
    Files expected = MixedFiles();
    expected["Docs/Readme.txt"] = "mine";
    EXPECT_TRUE(Out() == expected);
    // Into a new folder there is nothing to keep, and -q drops the line about the name list, so
    // stderr stays empty.
    EXPECT_EQ(Run({"in.vdk", "-o", "new", "-k", "-q"}).err, "");
    // A folder where a kept file would be is still in the way.
    std::filesystem::create_directories(folder / "new2" / "4.xxx");
    EXPECT_EQ(Run({"in.vdk", "-o", "new2", "-k", "-q"}).status, 1);

    run = Run({"in.vdk", "-o", "out", "--overwrite"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Out() == MixedFiles());
    // The two options contradict each other, so the command line itself is refused with status 2.
    run = Run({"in.vdk", "--keep", "--overwrite"});
    EXPECT_EQ(run.status, 2);
}

// err leaves out the line about the name list, which the loop puts in front for every case.
struct CollisionCase {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    Files files;  // on a file system that tells case apart
};

TEST_F(VdkExtract, CollisionsWarnRenameOrStopBeforeWriting) {
    folder.Write("in.vdk",
                 ToString(BuildPcArchive(Edition::EditionPcRetail,
                                         {PcEntry::Stored(ToBytes("one")), PcEntry::Stored(ToBytes("two")),
                                          PcEntry::Stored(ToBytes("three")), PcEntry::Stored(ToBytes("four"))})));
    // Entry 1 differs from entry 0 in case only, entry 2 has exactly the same name, and entry 3
    // has the same name in another folder, which collides only once -j drops the folders.
    folder.Write("Retail.txt", "a.txt\r\nA.TXT\r\na.txt\r\nsub\\a.txt\r\n");
    const bool caseBlind = TargetIsWindows();
    // New names avoid each other regardless of case: entry 1 becomes "A (2).TXT", so entry 2
    // cannot be "a (2).txt" and gets 3. With -L and -j all four start as a.txt and are numbered up
    // to 4. With --collisions=error the check comes before the first write, so even a.txt is
    // missing.
    const std::vector<CollisionCase> cases = {
        {{},
         0,
         caseBlind ? "vdk: #1 A.TXT: differs from entry #0 in case only: written over it\n"
                     "vdk: #2 a.txt: the same file as entry #0: written over it\n"
                   : "vdk: #1 A.TXT: differs from entry #0 in case only: both written (on a case-blind file system "
                     "the later would replace it)\n"
                     "vdk: #2 a.txt: the same file as entry #0: written over it\n",
         caseBlind ? Files{{"a.txt", "three"}, {"sub/a.txt", "four"}}
                   : Files{{"a.txt", "three"}, {"A.TXT", "two"}, {"sub/a.txt", "four"}}},
        {{"--collisions=rename"},
         0,
         "vdk: #1 A.TXT: differs from entry #0 in case only: written as A (2).TXT\n"
         "vdk: #2 a.txt: the same file as entry #0: written as a (3).txt\n",
         {{"a.txt", "one"}, {"A (2).TXT", "two"}, {"a (3).txt", "three"}, {"sub/a.txt", "four"}}},
        {{"--collisions=error"},
         1,
         "vdk: #1 A.TXT: differs from entry #0 in case only\n"
         "vdk: #2 a.txt: the same file as entry #0\n"
         "vdk: nothing written: paths collide (see above; --collisions=warn or rename)\n",
         {}},
        {{"-L", "-j", "--collisions=rename"},
         0,
         "vdk: #1 A.TXT: the same file as entry #0: written as a (2).txt\n"
         "vdk: #2 a.txt: the same file as entry #0: written as a (3).txt\n"
         "vdk: #3 sub/a.txt: the same file as entry #0: written as a (4).txt\n",
         {{"a.txt", "one"}, {"a (2).txt", "two"}, {"a (3).txt", "three"}, {"a (4).txt", "four"}}},
    };
    for (const CollisionCase& c : cases) {
        std::filesystem::remove_all(folder / "out");
        std::vector<std::string> arguments = {"in.vdk", "-o", "out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto run = Run(arguments);
        std::string label = c.arguments.empty() ? "warn" : c.arguments.front();
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_EQ(run.err, "vdk: names from Retail.txt (4 lines)\n" + c.err) << label;
        Files out = Out();
        if (caseBlind) {
            // The names as the system keeps them differ in case only from these.
            Files lowered, expected;
            for (const auto& [name, bytes] : out) lowered[Lower(name)] = bytes;
            for (const auto& [name, bytes] : c.files) expected[Lower(name)] = bytes;
            EXPECT_TRUE(lowered == expected) << label;
        } else {
            EXPECT_TRUE(out == c.files) << label;
        }
    }
}

TEST_F(VdkExtract, LowercaseAndJunkPaths) {
    WriteMixed();
    auto run = Run({"in.vdk", "-o", "out", "-L"});
    EXPECT_EQ(run.status, 0) << run.err;
    Files lowered;
    // Folder names are lowered along with file names, so Docs/Readme.txt is expected as
    // docs/readme.txt.
    for (const auto& [name, bytes] : MixedFiles()) lowered[Lower(name)] = bytes;
    EXPECT_TRUE(Out() == lowered);

    // The files of the first run have to go, or their folders would be counted among the results
    // of --junk-paths.
    std::filesystem::remove_all(folder / "out");
    run = Run({"in.vdk", "-o", "out", "--junk-paths", "-v"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Readme.txt\nnoise.bin\nNorth.map\n4.xxx\n");
    EXPECT_TRUE(Out() == Files({{"Readme.txt", ToString(TextLikeData(5000, 1))},
                                {"noise.bin", ToString(NoiseData(300, 2))},
                                {"North.map", ToString(TextLikeData(20000, 3))},
                                {"4.xxx", "the last one"}}));
}

// Entries that meet at one file, a file where another entry needs a folder, an
// unsafe line, entries past the list, damage where state carries between entries:
// the same files, stdout, stderr and exit status for any number of threads.
TEST_F(VdkExtract, TheFilesAndTheReportAreTheSameOnAnyNumberOfThreads) {
    std::string list;
    // Entries 3 and 10 share one path, and 15 differs from it in case only. Entry 5 wants "dir" as
    // a file while 12 needs it as a folder, and 7 leads out of the output folder. The list ends
    // after 24 lines, two short of the count passed to SoundAndCutArchives.
    for (int i = 0; i < 24; ++i) {
        std::string line = "d" + std::to_string(i % 3) + "\\e" + std::to_string(i) + ".bin";
        if (i == 3 || i == 10) line = "Same.bin";
        if (i == 15) line = "same.BIN";
        if (i == 5) line = "dir";
        if (i == 12) line = "dir\\x.bin";
        if (i == 7) line = "..\\bad.bin";
        list += line + "\r\n";
    }
    folder.Write("Retail.txt", list);
    for (const Bytes& archive : SoundAndCutArchives(26)) {
        const std::size_t cut = archive.size();
        folder.Write("in.vdk", ToString(archive));
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-v"}, {"-v", "--collisions=rename"}}) {
            ProgramRun one, oneKept;
            Files oneFiles;
            // One thread has to come first: its run sets the reference that the others are
            // compared with.
            for (const std::string threads : {"1", "2", "4", "7"}) {
                std::filesystem::remove_all(folder / "out");
                std::vector<std::string> arguments = {"in.vdk", "-o", "out", "--threads", threads};
                arguments.insert(arguments.end(), options.begin(), options.end());
                auto run = Run(arguments);
                // Again over what is there, keeping it.
                arguments.push_back("-k");
                // The second run works on the files of the first, so it also checks that the notes
                // about kept files come in a fixed order. The folder is read after both runs.
                auto kept = Run(arguments);
                if (threads == "1") {
                    EXPECT_EQ(run.status, 1) << run.err;
                    // Makes sure that the clash over "dir" really occurs; without it the
                    // comparison would miss the case where the order of two entries matters most.
                    EXPECT_NE(run.err.find("Cannot create folder"), std::string::npos) << run.err;
                    one = run, oneKept = kept, oneFiles = Out();
                    continue;
                }
                EXPECT_EQ(run.out, one.out) << cut << " " << threads;
                EXPECT_EQ(run.err, one.err) << cut << " " << threads;
                EXPECT_EQ(run.status, one.status);
                EXPECT_TRUE(Out() == oneFiles) << cut << " " << threads;
                EXPECT_EQ(kept.out, oneKept.out);
                EXPECT_EQ(kept.err, oneKept.err);
                EXPECT_EQ(kept.status, oneKept.status);
            }
        }
    }
}

}  // namespace
}  // namespace quarrow::testing
