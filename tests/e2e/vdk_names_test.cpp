// What vdk does with the names a name list gives: control characters never reach a
// terminal, a name's exact bytes stay available to scripts, and lines that no file
// can be written at are reported alike by list, test, extract and mount.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/archive_bytes.h"
#include "support/extraction_fixture.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Json = nlohmann::json;

class VdkNames : public ExtractionTest {
protected:
    ProgramRun Run(const std::vector<std::string>& arguments, ProgramOptions options = {}) {
        options.workingFolder = folder.Path();
        return RunProgram(VdkBinary(), arguments, options);
    }
    // A PC retail archive of one stored entry per line of `list`.
    void WriteArchive(const std::string& list, std::size_t entries) {
        std::vector<PcEntry> stored;
        for (std::size_t i = 0; i < entries; ++i)
            stored.push_back(PcEntry::Stored(ToBytes("entry " + std::to_string(i))));
        folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail, stored)));
        folder.Write("Retail.txt", list);
    }
    struct SelectCase {
        std::vector<std::string> arguments;
        std::vector<int> entries;
    };
    // vdk list in.vdk with each case's arguments takes exactly its entries.
    void ExpectSelected(const std::vector<SelectCase>& cases) {
        for (const SelectCase& c : cases) {
            std::vector<std::string> arguments = {"list", "-q", "--format", "json", "in.vdk"};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            auto run = Run(arguments);
            EXPECT_EQ(run.status, 0) << c.arguments.front() << ": " << run.err;
            std::vector<int> entries;
            for (const auto& row : Json::parse(run.out)) entries.push_back(row["entry"]);
            EXPECT_EQ(entries, c.entries) << c.arguments.front();
        }
    }
};

bool HasControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F && (i == 0 || text[i - 1] != '\xC2')))
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// ESC, BEL, a tab, a C1 control in UTF-8 and a lone C1 byte.
const char* const kCraftedList =
    "title\x1B]0;owned\x07.txt\r\n"
    "tab\there.txt\r\n"
    "csi\xC2\x9B"
    "31m.txt\r\n"
    "lone\x9B.txt\r\n"
    "..\\up\x1B[2J.txt\r\n";

TEST_F(VdkNames, ControlCharactersInNamesAreEscapedInEveryTextOutput) {
    WriteArchive(kCraftedList, 5);
    const std::vector<std::vector<std::string>> commands = {{"list", "in.vdk"},
                                                            {"list", "-l", "in.vdk"},
                                                            {"test", "in.vdk"},
                                                            {"x", "-v", "-o", "out", "in.vdk"},
                                                            {"x", "--dry-run", "-o", "out2", "in.vdk"},
                                                            {"list", "in.vdk", "nothing\x1B[1m"}};
    for (const auto& command : commands) {
        auto run = Run(command);
        EXPECT_FALSE(HasControls(run.out)) << command[0] << ": " << run.out;
        EXPECT_FALSE(HasControls(run.err)) << command[0] << ": " << run.err;
    }
    auto list = Run({"list", "in.vdk"});
    EXPECT_NE(list.out.find("title\\033]0;owned\\007.txt\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("tab\\011here.txt\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("csi\\302\\23331m.txt\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("lone\\233.txt\n"), std::string::npos) << list.out;
    auto test = Run({"test", "in.vdk"});
    EXPECT_NE(test.out.find("#4 ../up\\033[2J.txt: unsafe: "), std::string::npos) << test.out;

    // The files themselves carry the exact bytes (Windows takes no control character in a file name).
    if (!TargetIsWindows()) {
        EXPECT_EQ(ReadFileBytes(folder / "out" / "title\x1B]0;owned\x07.txt"), "entry 0");
    }
}

TEST_F(VdkNames, JsonAndTsvKeepEveryNameWhole) {
    WriteArchive(kCraftedList, 5);
    auto json = Run({"list", "--format", "json", "in.vdk"});
    ASSERT_EQ(json.status, 0) << json.err;
    Json rows = Json::parse(json.out);
    EXPECT_EQ(rows[0]["name"], "title\x1B]0;owned\x07.txt");
    EXPECT_EQ(rows[1]["name"], "tab\there.txt");
    EXPECT_EQ(rows[3]["name_hex"], "6c6f6e659b2e747874");

    // One row a line and a fixed number of fields, whatever the name holds.
    WriteArchive(
        "a\tb\x01"
        "c.txt\r\nback\\x.txt\r\n",
        2);
    auto tsv = Run({"list", "--format", "tsv", "in.vdk"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(tsv.out,
              "entry\tmethod\tpacked\tsize\toffset\tflags\tname\n"
              "0\tstored\t11\t7\t16\t\ta\\tb\\001c.txt\n"
              "1\tstored\t11\t7\t27\t\tback/x.txt\n");
}

// Lines that name a folder or a name no file system takes: no file can be written
// there, so list, test and extract agree on each, and nothing else is written.
TEST_F(VdkNames, LinesThatNoFileCanBeWrittenAtAreFlaggedReportedAndNotWritten) {
    const std::string tooLong(300, 'n');
    const std::vector<std::string> lines = {"escape/", "a\\.", "b/./", "d\\e\\", "x /", ".", "/", tooLong, "fine.txt"};
    std::string list;
    for (const std::string& line : lines) list += line + "\r\n";
    WriteArchive(list, lines.size());

    auto json = Run({"list", "-l", "--format", "json", "in.vdk"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json rows = Json::parse(json.out);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(rows[i]["flags"], Json({"unwritable"})) << lines[i];
    EXPECT_EQ(rows[lines.size() - 1]["flags"], Json::array());

    auto test = Run({"test", "-q", "in.vdk"});
    EXPECT_EQ(test.status, 1);
    EXPECT_NE(test.out.find("#0 escape/: unwritable: Name list line 1 (entry 0) names a folder, not a file: escape/\n"),
              std::string::npos)
        << test.out;
    EXPECT_NE(test.out.find("#7 " + tooLong +
                            ": unwritable: Name list line 8 (entry 7) has a name longer than the system allows"),
              std::string::npos)
        << test.out;
    EXPECT_NE(test.out.find("9 entries tested, 8 damaged\n"), std::string::npos) << test.out;

    auto extract = Run({"x", "-q", "-o", "out", "in.vdk"});
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(
        extract.err.find("vdk: #4 x /: Name list line 5 (entry 4) names a folder, not a file: x /; not written\n"),
        std::string::npos)
        << extract.err;
    // Nothing but the one file: no "escape", "a", "b", "d/e" or "x " made from a folder's name.
    EXPECT_TRUE(FilesBelow(folder / "out") == (std::map<std::string, std::string>{{"fine.txt", "entry 8"}}));
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "escape"));

    auto dry = Run({"x", "-q", "--dry-run", "-o", "dry", "in.vdk", "#0"});
    EXPECT_EQ(dry.out, "refused escape/\n");
}

// "?" and "[...]" take one character of the name as shown, however many bytes it is.
TEST_F(VdkNames, PatternsTakeWholeCharactersAndHintWhatWouldMatch) {
    WriteArchive("caf\xC3\xA9.txt\r\n\xC3\x9C\x62\x65r\\\xC3\xA4.bin\r\ndocs\\plain.txt\r\n", 3);
    folder.Write("cp1252.txt", "caf\xE9.txt\r\n\xDC\x62\x65r\\\xE4.bin\r\ndocs\\plain.txt\r\n");
    ExpectSelected({
        {{"caf?.txt"}, {0}},
        {{"caf[\xC3\xA9"
          "e].txt"},
         {0}},
        {{"caf[\xC3\xA0-\xC3\xAB].txt"}, {0}},
        {{"*/?.bin"}, {1}},
        {{"?ber/*"}, {1}},
        {{"-n", "cp1252.txt", "--name-encoding", "cp1252", "caf?.txt", "*/?.bin"}, {0, 1}},
    });

    auto run = Run({"list", "in.vdk", "a.bin", "#7", "#1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vdk: nothing matches a.bin\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vdk: nothing matches #7: the table has 3 entries (#0 to #2)\n"), std::string::npos)
        << run.err;
    // (An ASCII pattern: a Windows command line carries its arguments in the code page.)
    run = Run({"list", "in.vdk", "/plain.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vdk: nothing matches /plain.txt (held to the top folder: plain.txt would match below "
                           "it)\n"),
              std::string::npos)
        << run.err;
}

// Copied media change the case of names: a list beside the archive in another
// case is the archive's list all the same.
TEST_F(VdkNames, AListOfOtherCaseBesideTheArchiveIsFound) {
    if (TargetIsWindows()) GTEST_SKIP() << "names that differ in case alone are one file there";
    WriteArchive("", 2);
    std::filesystem::remove(folder / "Retail.txt");
    std::filesystem::create_directory(folder / "game");
    std::filesystem::rename(folder / "in.vdk", folder / "game/My Game.VDK");
    folder.Write("game/retail.txt", "one.txt\r\ntwo.txt\r\n");
    auto run = Run({"list", "--format", "json", "game/My Game.VDK"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "vdk: names from game/retail.txt (2 lines)\n");
    std::vector<std::string> names;
    for (const auto& row : Json::parse(run.out)) names.push_back(row["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
}

// Patterns as people write them for tar and rsync: a name at any depth, a folder
// for everything below it, paths as the list writes them.
TEST_F(VdkNames, PatternsReadAsTarAndRsyncUsersWriteThem) {
    WriteArchive("maps\\north.map\r\nmaps\\old\\north.bak\r\nreadme.txt\r\ndocs\\readme.txt\r\nmaps.txt\r\n", 5);
    ExpectSelected({
        {{"maps/**", "--exclude", "*.bak"}, {0}},  // the manual's own example
        {{"maps"}, {0, 1}},
        {{"./maps/"}, {0, 1}},
        {{"maps\\old"}, {1}},
        {{"readme.txt"}, {2, 3}},
        {{"/readme.txt"}, {2}},
        {{"**/*.txt", "--exclude", "docs"}, {2, 4}},
    });
    // extract takes a folder as tar does.
    auto run = Run({"x", "-q", "in.vdk", "maps", "-o", "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(FilesBelow(folder / "out") ==
                (std::map<std::string, std::string>{{"maps/north.map", "entry 0"}, {"maps/old/north.bak", "entry 1"}}));
}

// A list in a legacy character set: extract writes the names converted, and pack with
// the same character set finds those files again.
TEST_F(VdkNames, NamesConvertedOnExtractPackBackWithTheSameCharacterSet) {
    // pack opens its input files by code page names on Windows: UTF-8 names are not found there yet.
    if (TargetIsWindows()) GTEST_SKIP() << "pack --name-encoding finds UTF-8 file names on POSIX systems";
    WriteArchive("caf\xE9.txt\r\nR\xE9seau\\na\xEFve.bin\r\nplain.txt\r\n", 3);
    auto extract = Run({"x", "-q", "--name-encoding", "cp1252", "-o", "out", "in.vdk"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    const auto files = FilesBelow(folder / "out");
    EXPECT_TRUE(files == (std::map<std::string, std::string>{{"caf\xC3\xA9.txt", "entry 0"},
                                                             {"R\xC3\xA9seau/na\xC3\xAFve.bin", "entry 1"},
                                                             {"plain.txt", "entry 2"}}));

    auto pack = Run(
        {"pack", "-e", "pc-retail", "-i", "out", "-l", "Retail.txt", "--name-encoding", "cp1252", "-o", "again.vdk"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    extract = Run({"x", "-q", "--name-encoding", "cp1252", "-o", "again", "again.vdk", "-n", "Retail.txt"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(FilesBelow(folder / "again") == files);

    // Without it the list's bytes name no file there, and the files that its lines
    // name in the game's character set are pointed at.
    pack = Run({"pack", "-e", "pc-retail", "-i", "out", "-l", "Retail.txt", "-o", "bytes.vdk"});
    EXPECT_EQ(pack.status, 1);
    for (const char* line :
         {"vdk: no file out/caf\xE9.txt: entry 0 is left absent (out/caf\xC3\xA9.txt is its line read as cp1252)\n",
          "vdk: 2 name list lines name no file: left absent; --name-encoding cp1252 finds some of them "
          "(--allow-missing when that is meant)\n"})
        EXPECT_NE(pack.err.find(line), std::string::npos) << pack.err;
    pack =
        Run({"pack", "-e", "pc-retail", "-i", "out", "-l", "Retail.txt", "--name-encoding", "no-such", "-o", "x.vdk"});
    EXPECT_EQ(pack.status, 2);
    EXPECT_NE(pack.err.find("unknown character set no-such"), std::string::npos) << pack.err;
}

}  // namespace
}  // namespace quarrow::testing
