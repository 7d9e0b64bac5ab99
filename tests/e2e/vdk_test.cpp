// vdk list, test and cat run for real on archives the tests build: standard output
// byte for byte (JSON parsed), notes and errors on standard error, exit statuses,
// and every entry that cat writes against the file a full quarrow run writes.
#include <algorithm>
#include <filesystem>
#include <set>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quarrow/lz_encoder.h"
#include "support/archive_bytes.h"
#include "support/extraction_fixture.h"
#include "support/sample_data.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Json = nlohmann::json;

// Runs vdk on archives built in a temporary folder and checks its three results together: standard
// output, standard error and exit status. A test writes in.vdk, often with a Retail.txt beside it
// that vdk finds by itself, and then calls Run as often as it needs. Later steps in a test often
// reuse or replace those two files, so their order matters. Across the tests status 0 means
// success, 1 means damage found or a pattern without a match, and 2 means that the command could
// not do its work.
class Vdk : public ExtractionTest {
protected:
    // The options are a copy, so a caller can pass the same ones to several runs. Any working
    // folder set in them is replaced, since the tests name their files relative to the temporary
    // folder.
    ProgramRun Run(const std::vector<std::string>& arguments, ProgramOptions options = {}) {
        options.workingFolder = folder.Path();
        return RunProgram(VdkBinary(), arguments, options);
    }

    // A PC retail archive of stored and compressed entries in folders, one absent.
    void WriteMixed() {
        // The sizes add up to 5000 + 300 + 20000 + 12 = 25312 bytes in four files. Several tests
        // below have that total, or the number of entries, written into what they expect, so a
        // change here has to be carried through to them.
        std::vector<PcEntry> entries = {PcEntry::Compressed(TextLikeData(5000, 1)), PcEntry::Stored(NoiseData(300, 2)),
                                        PcEntry::Marker(), PcEntry::Compressed(TextLikeData(20000, 3)),
                                        PcEntry::Stored(ToBytes("the last one"))};
        folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail, entries)));
        // Each line names the entry at its own position, blank lines included. The third line is
        // blank for the absent entry 2, and the fifth leaves entry 4 without a name, so it is
        // listed as 4.xxx.
        folder.Write("Retail.txt", "Docs\\Readme.txt\r\ndata\\noise.bin\r\n\r\ndata\\maps\\North.map\r\n\r\n");
    }
};

TEST_F(Vdk, ListShowsEveryPresentEntryWithTotals) {
    WriteMixed();
    auto run = Run({"list", "in.vdk"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "vdk: names from Retail.txt (5 lines)\n");
    Bytes archive = ToBytes(ReadFileBytes(folder / "in.vdk"));
    // The packed size counts the four bytes of the entry's header along with its data: 300 stored
    // bytes take 304 and 12 take 16. For the compressed entries the length comes from the encoder
    // itself, so a better encoder does not break this test.
    const std::string packed0 = std::to_string(LzEncode(TextLikeData(5000, 1)).size() + 4);
    const std::string packed3 = std::to_string(LzEncode(TextLikeData(20000, 3)).size() + 4);
    // Aligns to the right. The text must not be longer than the width: the subtraction is unsigned
    // and would wrap round to a huge count of spaces.
    auto pad = [](std::string text, std::size_t width) { return std::string(width - text.size(), ' ') + text; };
    EXPECT_EQ(
        run.out,
        "entry  method  packed   size  path\n"
        "    0  lz        " +
            pad(packed0, 4) +
            "   5000  Docs/Readme.txt\n"
            "    1  stored     304    300  data/noise.bin\n"
            "    3  lz        " +
            pad(packed3, 4) +
            "  20000  data/maps/North.map\n"
            "    4  stored      16     12  4.xxx\n"
            "PC retail archive: 5 entries, 4 files, 25312 bytes, " +
            std::to_string(std::stoul(packed0) + 304 + std::stoul(packed3) + 16) + " packed, packed to " +
            [&] {
                // The ratio is the packed total over 25312 with one decimal: a total of 6328 would
                // read 25.0%. Sixteen characters are ample for that and its closing zero.
                char ratio[16];
                double p = std::stoul(packed0) + 304 + std::stoul(packed3) + 16;
                std::snprintf(ratio, sizeof ratio, "%.1f%%", 100.0 * p / 25312);
                return std::string(ratio);
            }() +
            " of their size\n");
}

TEST_F(Vdk, ListAsJsonParsesAndCarriesEveryField) {
    WriteMixed();
    // The first form is one array, the second one object a line. Both are gathered into the same
    // array of rows, so a single set of checks covers the two.
    for (const std::string format : {"json", "jsonl"}) {
        auto run = Run({"l", "--format", format, "--all", "in.vdk"});
        ASSERT_EQ(run.status, 0) << run.err;
        Json rows = Json::array();
        if (format == "json") {
            rows = Json::parse(run.out);
        } else {
            std::istringstream lines(run.out);
            for (std::string line; std::getline(lines, line);) rows.push_back(Json::parse(line));
        }
        // An assertion that ends the test, since the lines below index the rows up to 4. The count
        // is five because --all brings in the absent entry.
        ASSERT_EQ(rows.size(), 5u) << format;
        EXPECT_EQ(rows[0]["entry"], 0);
        EXPECT_EQ(rows[0]["name"], "Docs/Readme.txt");
        EXPECT_EQ(rows[0]["size"], 5000);
        EXPECT_EQ(rows[0]["method"], "lz");
        // The archive's head takes 8 bytes and the table 4 for each of the five entries, so the
        // first entry starts at byte 28.
        EXPECT_EQ(rows[0]["offset"], 8 + 4 * 5);
        EXPECT_EQ(rows[0]["flags"], Json::array());
        EXPECT_EQ(rows[2]["method"], "absent");
        // JSON passes on the value the table holds for an absent entry; the text listing shows a
        // dash in its place.
        EXPECT_EQ(rows[2]["offset"], 0xFFFFFFFFu);
        EXPECT_EQ(rows[4]["name"], "4.xxx");
    }
}

// Scripts read TSV columns and JSON fields by name: the two name them alike.
TEST_F(Vdk, TsvColumnsAreNamedAsJsonFields) {
    WriteMixed();
    // The hash adds a column, so the widest header is compared. Both runs take the same options,
    // or the two sets of names could differ for that reason alone.
    auto tsv = Run({"list", "-q", "-l", "--hash", "sha256", "--format", "tsv", "in.vdk"});
    auto json = Run({"list", "-q", "-l", "--hash", "sha256", "--format", "json", "in.vdk"});
    ASSERT_EQ(tsv.status, 0);
    const std::string header = tsv.out.substr(0, tsv.out.find('\n'));
    const Json first = Json::parse(json.out).at(0);
    std::size_t columns = 0;
    // Walks the header from tab to tab. After the last tab find gives npos, which min brings down
    // to the header's length; the next start then lies past the end and stops the loop. For
    // "entry\tmethod", 12 characters long, the pieces end at 5 and 12 and the starts run 0, 6, 13.
    // The comparison is <= so that an empty last column would be looked at too.
    for (std::size_t at = 0; at <= header.size(); ++columns) {
        const std::size_t end = std::min(header.find('\t', at), header.size());
        EXPECT_TRUE(first.contains(header.substr(at, end - at))) << header.substr(at, end - at);
        at = end + 1;
    }
    // Entry, method, packed, size, offset, flags and name make seven; sha256 is the eighth.
    // Without this count a header that lost a column would still pass the loop above.
    EXPECT_EQ(columns, 8u);
}

TEST_F(Vdk, NamesThatAreNotUtf8AndOtherCharacterSets) {
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail,
                                                   {PcEntry::Stored(ToBytes("e")), PcEntry::Stored(ToBytes("f"))})));
    // The byte E9 is an accented e in Latin-1, but on its own before a full stop it is not valid
    // UTF-8.
    folder.Write("names.txt", "caf\xE9.txt\r\nok.txt\r\n");
    auto run = Run({"list", "--format", "json", "-n", "names.txt", "in.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json rows = Json::parse(run.out);
    // JSON text has to be UTF-8, so the bad byte is shown as the replacement character U+FFFD,
    // written EF BF BD. That loses the byte, and name_hex gives the name's own bytes so that a
    // script can still recover it: e9 stands fourth, after 63 61 66.
    EXPECT_EQ(rows[0]["name"], "caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(rows[0]["name_hex"], "636166e92e747874");
    // A name that is valid as it stands gets no second form.
    EXPECT_FALSE(rows[1].contains("name_hex"));

    run = Run({"list", "--format", "json", "-n", "names.txt", "--name-encoding", "latin1", "in.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Read as Latin-1, E9 converts to the UTF-8 pair C3 A9. Nothing is lost, so the field with the
    // raw bytes is gone.
    EXPECT_EQ(Json::parse(run.out)[0]["name"], "caf\xC3\xA9.txt");
    EXPECT_FALSE(Json::parse(run.out)[0].contains("name_hex"));

    run = Run({"list", "--name-encoding", "no-such-set", "in.vdk"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vdk: unknown character set no-such-set\n");
}

TEST_F(Vdk, LongListingFlagsUnsafeTruncatedDuplicateAndOverlapping) {
    std::vector<PcEntry> entries = {PcEntry::Stored(ToBytes("a")), PcEntry::Stored(ToBytes("b")),
                                    PcEntry::Stored(ToBytes("c")), PcEntry::Stored(ToBytes("dddd"))};
    entries[2].header = 40;             // claims more than the archive holds
    // The head and the four-entry table take 24 bytes, and entry 0 takes 5 more, a header and one
    // byte. Entry 1 therefore starts at 29, and entry 3 is made to point there as well.
    entries[3].offset = 8 + 4 * 4 + 5;  // where entry 1 starts
    Bytes archive = BuildPcArchive(Edition::EditionPcRetail, entries);
    folder.Write("in.vdk", ToString(archive));
    folder.Write("Retail.txt", "..\\up.txt\r\nsame.txt\r\nsame.txt\r\nfour.txt\r\n");
    auto run = Run({"list", "-l", "--format", "json", "in.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json rows = Json::parse(run.out);
    ASSERT_EQ(rows.size(), 4u);
    // The name climbs out of the output folder through "..", which is flagged although the entry's
    // bytes are sound.
    EXPECT_EQ(rows[0]["flags"], Json({"unsafe"}));
    // Sharing a start is flagged on both entries, 1 and 3. A repeated name is flagged only on the
    // later one: entry 1 is the first same.txt and shows no dup, entry 2 is the second and does.
    EXPECT_EQ(rows[1]["flags"], Json({"overlaps"}));
    EXPECT_EQ(rows[2]["flags"], Json({"truncated", "dup"}));
    EXPECT_EQ(rows[3]["flags"], Json({"overlaps"}));

    auto text = Run({"list", "-l", "in.vdk"});
    // The text form joins several flags with a comma and no space, so they stay one word in their
    // column.
    EXPECT_NE(text.out.find("truncated,dup"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("offset  flags"), std::string::npos) << text.out;
}

// In PC retail tables an absent entry's marker gives the compressed entry before it
// an unbounded span; what it takes of the archive still ends where the next
// present entry starts, as vdk test reckons its room.
TEST_F(Vdk, ACompressedEntryBeforeAnAbsentOneTakesOnlyItsRoom) {
    const Bytes text = TextLikeData(5000, 4);
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail,
                                                   {PcEntry::Compressed(text), PcEntry::Marker(),
                                                    PcEntry::Stored(ToBytes("the end")), PcEntry::Marker()})));
    folder.Write("Retail.txt", "a.txt\r\n\r\nb.txt\r\n\r\n");
    // Each entry's room is its header and its data. For "the end" that is 4 + 7 = 11 bytes,
    // although a marker follows it in the table as well.
    const std::uint64_t packed0 = LzEncode(text).size() + 4, packed2 = 4 + 7;
    auto run = Run({"list", "--format", "json", "in.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json rows = Json::parse(run.out);
    // Absent entries are left out without --all, so the second row is entry 2 of the table.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["packed"], packed0);
    EXPECT_EQ(rows[1]["packed"], packed2);
    run = Run({"list", "in.vdk"});
    // The summary adds up the same bounded sizes, so an unbounded span would show here even if the
    // rows were right.
    EXPECT_NE(run.out.find(std::to_string(packed0 + packed2) + " packed"), std::string::npos) << run.out;
    EXPECT_EQ(Run({"test", "in.vdk"}).status, 0);
}

TEST_F(Vdk, AbsentEntriesShowTheirListLineAndNoOffset) {
    WriteMixed();
    // Three lines for five entries. The third now names entry 2, which is absent, so its list line
    // is all there is to show.
    folder.Write("Retail.txt", "Docs\\Readme.txt\r\ndata\\noise.bin\r\ngone\\before.txt\r\n");
    auto run = Run({"list", "-l", "--all", "in.vdk", "#2"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The summary counts what was selected, 1 of 5 entries. With no file among them the sizes are
    // zero and the line ends without a percentage.
    EXPECT_EQ(run.out,
              "entry  method  packed  size  offset  flags  path\n"
              "    2  absent       -     -       -         gone/before.txt\n"
              "PC retail archive: 1 of 5 entries, 0 files, 0 bytes, 0 packed\n");
    // A pattern can match an absent entry through the name its list line gives it, provided --all
    // lets such entries in.
    run = Run({"list", "--all", "--format", "json", "in.vdk", "gone/*"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json rows = Json::parse(run.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "gone/before.txt");
    EXPECT_EQ(rows[0]["offset"], 0xFFFFFFFFu);  // what the table holds
}

// A head that claims a table the file cannot hold leaves every entry absent, so no
// entry says what is wrong: the check says it of the archive.
// --threads 0 is one a core, as in xz and zstd: the same report as the default.
TEST_F(Vdk, ThreadsZeroIsOneACore) {
    WriteMixed();
    auto zero = Run({"test", "--threads", "0", "in.vdk"});
    EXPECT_EQ(zero.status, 0) << zero.err;
    // The whole output is compared, so neither a missing entry nor a different order of lines
    // would pass.
    EXPECT_EQ(zero.out, Run({"test", "in.vdk"}).out);
}

TEST_F(Vdk, TestNamesATableThatDoesNotFitInTheFile) {
    // The letter is byte 0x61, which is 97. A demo archive begins with a four-byte count and then
    // four bytes an entry, so the table would end at 4 + 4 * 97 = 392.
    folder.Write("one.vdk", "a");  // a demo archive's count: 97 entries
    folder.Write("Demo.txt", "");
    auto run = Run({"test", "one.vdk"});
    // Status 1 although no entry was tested or found damaged: a problem of the archive as a whole
    // is enough to fail the check.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "one.vdk: table: its head claims 97 entries, a table that ends at byte 392, but the file has only 1 "
              "byte\n0 entries tested, 0 damaged\n");
    run = Run({"test", "--format", "json", "one.vdk"});
    EXPECT_EQ(run.status, 1);
    Json report = Json::parse(run.out);
    ASSERT_EQ(report["archive_problems"].size(), 1u);
    EXPECT_EQ(report["archive_problems"][0]["kind"], "table");
    WriteMixed();
    // A sound archive has no such key at all, rather than an empty array. WriteMixed has just put
    // one in place as in.vdk.
    EXPECT_EQ(Json::parse(Run({"test", "--format", "json", "in.vdk"}).out).count("archive_problems"), 0u);
}

// A Mac shareware entry is named by its first bytes; an absent one has none, and
// once stopped the listing half-way ("Entry 1 holds no data", the JSON cut short).
TEST_F(Vdk, AbsentMacEntriesAreListedByNumber) {
    // The first and last entries hold five bytes each. The leading bytes of the last are what make
    // it 2.snd; the text in the first leads to no such type, so it stays 0.xxx.
    folder.Write("in.vdk", ToString(BuildMacArchive({MacEntry::Of(ToBytes("first")), MacEntry::Absent(),
                                                     MacEntry::Of(Bytes{0, 1, 0, 1, 9})})));
    auto run = Run({"list", "--all", "in.vdk"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Packed equals size here, 5 and 5, since a Mac entry has no header of its own in the count.
    // The row after the absent entry shows that the listing went on past it.
    EXPECT_EQ(run.out,
              "entry  method  packed  size  path\n"
              "    0  stored       5     5  0.xxx\n"
              "    1  absent       -     -  1.xxx\n"
              "    2  stored       5     5  2.snd\n"
              "Mac shareware archive: 3 entries, 2 files, 10 bytes, 10 packed\n");
    run = Run({"list", "--all", "--format", "json", "in.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json rows = Json::parse(run.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["method"], "absent");
}

TEST_F(Vdk, TheNameListUsedIsSaidOnceWithAnyMismatch) {
    WriteMixed();
    struct Case {
        std::string list;
        std::string note;
    };
    // The lists hold 5, 2, 4 and 7 lines for five entries. Too few gives the range of entries left
    // without a name, or a single number where only one is; too many gives the count of lines left
    // over. The last list ends its lines with a bare line feed, which counts the same.
    const Case cases[] = {
        {"a\r\nb\r\nc\r\nd\r\ne\r\n", "vdk: names from Retail.txt (5 lines)\n"},
        {"a\r\nb\r\n", "vdk: names from Retail.txt (2 lines for 5 entries: #2 to #4 named by number)\n"},
        {"a\r\nb\r\nc\r\nd\r\n", "vdk: names from Retail.txt (4 lines for 5 entries: #4 named by number)\n"},
        {"1\n2\n3\n4\n5\n6\n7\n", "vdk: names from Retail.txt (7 lines for 5 entries: the last 2 name none)\n"},
    };
    // The list that fits is told from the others by its length: five lines of three bytes are 15,
    // while the other lists have 6, 12 and 14. A case added with the same length would be taken
    // for one that fits.
    for (const Case& c : cases) {
        folder.Write("Retail.txt", c.list);
        // The note must be all that either command writes to standard error, and in the same
        // words.
        for (const char* command : {"list", "test"}) EXPECT_EQ(Run({command, "in.vdk"}).err, c.note) << command;
        EXPECT_EQ(Run({"list", "-q", "in.vdk"}).err, "");
        // cat's output is one entry: only a list that does not fit is worth a word.
        EXPECT_EQ(Run({"cat", "in.vdk", "#1"}).err, c.list.size() == 15 ? "" : c.note);
    }
}

TEST_F(Vdk, InfoGivesTheArchivesFacts) {
    WriteMixed();
    const std::uint64_t bytes = std::filesystem::file_size(folder / "in.vdk");
    auto list = Json::parse(Run({"list", "--format", "json", "in.vdk"}).out);
    std::uint64_t packed = 0;
    // Adds up the rows of the listing, so that info has to agree with list instead of with a
    // number written here. Absent entries are not in the rows, so each has a packed size to add.
    for (const auto& row : list) packed += row["packed"].get<std::uint64_t>();

    auto run = Run({"info", "--format", "json", "in.vdk"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The parsed objects are compared whole, so a field too many fails as surely as one that is
    // missing, while spacing and the order of keys do not matter.
    EXPECT_EQ(Json::parse(run.out),
              Json::parse(R"({"archive": "in.vdk", "edition": "pc-retail", "archive_bytes": )" + std::to_string(bytes) +
                          R"(, "entries": 5, "files": 4, "absent": 1, "size": 25312, "packed": )" +
                          std::to_string(packed) + R"(, "name_list": "Retail.txt", "name_list_lines": 5})"));
    // -q holds back notes on standard error; the facts are the command's output and stay, the name
    // list among them.
    run = Run({"info", "-q", "in.vdk"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "archive:    in.vdk (" + std::to_string(bytes) +
                           " bytes)\n"
                           "edition:    PC retail\n"
                           "entries:    5 (4 files, 1 absent)\n"
                           "size:       25312 bytes, " +
                           std::to_string(packed) +
                           " packed\n"
                           "name list:  Retail.txt (5 lines)\n");

    // Without a list beside the archive there is no name to give, and the field reads as null.
    std::filesystem::remove(folder / "Retail.txt");
    run = Run({"info", "--format", "json", "-q", "in.vdk"});
    EXPECT_EQ(Json::parse(run.out)["name_list"], nullptr);
}

// The arguments are added after "list --format json in.vdk". The names are those expected in the
// listing's order, and the status is 1 as soon as one of the arguments matches nothing.
struct SelectCase {
    std::vector<std::string> arguments;
    std::vector<std::string> names;
    int status;
};

TEST_F(Vdk, PatternsNumbersAndExcludes) {
    WriteMixed();
    // Names come in table order whatever the order of the arguments: "#4" before docs/readme.txt
    // still lists entry 0 first. Matching ignores case unless told otherwise. A range includes
    // both its ends, so #1-3 covers entries 1, 2 and 3, and the absent 2 is then left out. In the
    // last case one pattern fails and the other is still served, with status 1.
    const SelectCase cases[] = {
        {{"*.txt"}, {"Docs/Readme.txt"}, 0},  // a name at any depth
        {{"/*.txt"}, {}, 1},                  // from the top: "*" stays within one folder
        {{"*/*.txt"}, {"Docs/Readme.txt"}, 0},
        {{"data/*.bin"}, {"data/noise.bin"}, 0},
        {{"data/*"}, {"data/noise.bin", "data/maps/North.map"}, 0},  // data/maps, a folder, takes what it holds
        {{"data/**"}, {"data/noise.bin", "data/maps/North.map"}, 0},
        {{"**/north.map"}, {"data/maps/North.map"}, 0},
        {{"**.map"}, {"data/maps/North.map"}, 0},
        {{"*/?oise.[a-c]in"}, {"data/noise.bin"}, 0},
        {{"--case-sensitive", "docs/*"}, {}, 1},
        {{"#1-3"}, {"data/noise.bin", "data/maps/North.map"}, 0},
        {{"#4", "docs/readme.txt"}, {"Docs/Readme.txt", "4.xxx"}, 0},
        {{"**", "--exclude", "data/**", "--exclude", "#4"}, {"Docs/Readme.txt"}, 0},
        // Each --exclude takes one value: the select argument after it stays one.
        {{"--exclude", "data/**", "#0-3"}, {"Docs/Readme.txt"}, 0},
        {{"nothing*", "**/*.bin"}, {"data/noise.bin"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"list", "--format", "json", "in.vdk"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto run = Run(arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0];
        std::vector<std::string> names;
        // Standard output has to be valid JSON even when nothing matched; an empty array then
        // gives an empty list of names.
        for (const auto& row : Json::parse(run.out)) names.push_back(row["name"]);
        EXPECT_EQ(names, c.names) << c.arguments[0];
        if (c.status == 1) {
            EXPECT_NE(run.err.find("vdk: nothing matches "), std::string::npos) << run.err;
        }
    }
}

TEST_F(Vdk, WithoutANameListEntriesAreNumberedWithANote) {
    // The archive lies one folder below the one vdk runs in, which lets the last part of the test
    // show that a list beside the archive is found.
    folder.Write("sub/in.vdk", ToString(BuildPcArchive(Edition::EditionDemo, {PcEntry::Stored(ToBytes("x"))})));
    auto run = Run({"list", "--format", "tsv", "sub/in.vdk"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "vdk: no name list (Demo.txt beside the archive or here, or -n FILE): entries are named by number\n");
    // A demo head and a one-entry table take 4 + 4 bytes, hence offset 8, and the single byte with
    // its header makes 5 packed. The two tabs in a row are the empty flags column, kept so that
    // the name stays in the seventh.
    EXPECT_EQ(run.out, "entry\tmethod\tpacked\tsize\toffset\tflags\tname\n0\tstored\t5\t1\t8\t\t0.xxx\n");
    // The list beside the archive is found; -q keeps notes back.
    folder.Write("sub/Demo.txt", "named.bin\n");
    run = Run({"list", "-q", "--format", "tsv", "sub/in.vdk"});
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\tnamed.bin\n"), std::string::npos);
}

TEST_F(Vdk, CommandsThatCannotRunExitWith2AndSayWhy) {
    folder.Write("retail.vdk", ToString(BuildMacRetailArchive()));
    // Serves twice: as a file that is no archive, and as a plain file in the way of the output
    // folder notes.vdk/sub.
    folder.Write("notes.vdk", "Just some text, no archive at all.\n");
    folder.Write("empty.vdk", "");
    WriteMixed();
    std::filesystem::create_directories(folder / "folder.vdk");
    std::filesystem::copy_file(folder / "in.vdk", folder / "noext");
    struct Case {
        std::vector<std::string> arguments;
        std::string err;  // the whole message, or its start where it ends in the system's words
    };
    const std::string retail =
        "vdk: retail.vdk: a Mac retail archive, whose layout is not known; nothing can be read from it\n";
    // Mostly grouped by what stops the command: files that cannot be opened or read, option
    // values, misspelt options and commands, options in the wrong place, and selections that name
    // nothing usable. Some cases depend on WriteMixed: entry 2 is absent, the table runs from #0
    // to #4, and Docs/Readme.txt is close enough to Readme.txt to be suggested.
    const Case cases[] = {
        {{"list", "missing.vdk"}, "vdk: cannot open archive missing.vdk: "},
        {{"list", "folder.vdk"}, "vdk: cannot open archive folder.vdk: it is a folder\n"},
        {{"info", "notes.vdk"}, "vdk: notes.vdk: not a .vdk archive of a known edition\n"},
        {{"test", "empty.vdk"}, "vdk: empty.vdk: an empty file is no archive\n"},
        {{"list", "empty.vdk"}, "vdk: empty.vdk: an empty file is no archive\n"},
        {{"list", "-n", "none.txt", "in.vdk"}, "vdk: cannot open name list none.txt: "},
        {{"x", "-T", "none.txt", "in.vdk"}, "vdk: cannot open file list none.txt: "},
        {{"test", "retail.vdk"}, retail},
        {{"cat", "retail.vdk", "#0"}, retail},
        {{"list", "--format", "xml", "in.vdk"}, "vdk: --format must be text, tsv, json or jsonl (see vdk help list)\n"},
        {{"x", "in.vdk", "--collisions=foo"},
         "vdk: --collisions must be warn, rename or error (see vdk help extract)\n"},
        // The names only: the parser's own numbers for them are no words of vdk's.
        {{"x", "in.vdk", "--collisions=1"}, "vdk: --collisions must be warn, rename or error (see vdk help extract)\n"},
        {{"test", "in.vdk", "--threads", "257"}, "vdk: --threads must be a number from 0 to 256 (see vdk help test)\n"},
        {{"list", "in.vdk", "--humna-readable"},
         "vdk: unknown option --humna-readable (did you mean --human-readable?) (see vdk help list)\n"},
        {{"list"}, "vdk: the archive is missing (see vdk help list)\n"},
        {{"pack", "-e", "demo", "-i", "in", "-o", "x.vdk", "--level"},
         "vdk: --level needs a value (see vdk help pack)\n"},
        {{"lsit", "in.vdk"}, "vdk: unknown command 'lsit' (did you mean 'list'?); the commands are "},
        {{"frobnicate"},
         "vdk: unknown command 'frobnicate'; the commands are list, info, test, cat, extract, mount, "
         "unmount, pack, update or help (see vdk --help)\n"},
        {{"help", "frobnicate"}, "vdk: unknown command 'frobnicate'; "},
        {{}, "vdk: no command given (see vdk --help)\n"},
        // Options before the command, as some tools take them.
        {{"-q", "list", "in.vdk"}, "vdk: -q goes after the command: vdk list -q ...\n"},
        {{"--format", "json", "l", "in.vdk"}, "vdk: --format goes after the command: vdk l --format ...\n"},
        {{"list", "in.vdk", "#5-3"}, "vdk: #5-3: a range runs upwards (#3-5)\n"},
        {{"cat", "in.vdk", "Readme.txt"},
         "vdk: no entry Readme.txt (did you mean Docs/Readme.txt?); vdk list shows the paths\n"},
        {{"cat", "in.vdk", "#9"}, "vdk: no entry #9: the table has 5 entries (#0 to #4)\n"},
        {{"cat", "in.vdk", "#2"}, "vdk: entry #2 is absent: it holds no data\n"},
        {{"x", "-o", "notes.vdk/sub", "in.vdk"}, "vdk: Cannot create folder notes.vdk/sub: "},  // and why
        {{"x", "noext"}, "vdk: noext has no extension to cut for the output folder: give one with -o DIR\n"},
        {{"list", "in.vdk", "#abc"},
         "vdk: #abc: '#' begins an entry number or a range (#5, #10-20); for a name that "
         "begins with '#', write [#]abc\n"},
        // An option that does nothing for a command is refused, not ignored.
        {{"info", "in.vdk", "--progress", "never"}, "vdk: --progress does not apply to info (see vdk help info)\n"},
        {{"cat", "--progress=always", "in.vdk", "#0"}, "vdk: --progress does not apply to cat (see vdk help cat)\n"},
        {{"mount", "in.vdk", "mnt", "--progress", "never"},
         "vdk: --progress does not apply to mount (see vdk help mount)\n"},
        {{"mount", "in.vdk", "mnt", "--cache-size", "0"},
         "vdk: --cache-size: '0': the cache needs a size above zero (256M, 1G) (see vdk help mount)\n"},
    };
    for (const auto& c : cases) {
        auto run = Run(c.arguments);
        // The case without arguments has neither a first nor a last one to read, so it gets a
        // label of its own.
        const std::string label = c.arguments.empty() ? "(nothing)" : c.arguments[0] + " " + c.arguments.back();
        EXPECT_EQ(run.status, 2) << label << ": " << run.err;
        // Past the note of the name list used, the message.
        std::string err = run.err;
        // Some commands fail only after the names are read, and then the note comes first. The
        // first line is cut off so that the table above can hold the error alone.
        if (err.rfind("vdk: names from", 0) == 0) err.erase(0, err.find('\n') + 1);
        // A message that ends in a newline has to match in full. Otherwise only its start is
        // compared, as the rest may be the system's own wording, which differs between platforms.
        if (c.err.back() == '\n') EXPECT_EQ(err, c.err) << label;
        else EXPECT_EQ(err.rfind(c.err, 0), 0u) << label << ": " << err;
        // A program reading from vdk must not receive anything from a command that could not run.
        EXPECT_EQ(run.out, "");
    }
    if (!TargetIsWindows()) {
        auto run = Run({"unmount", "folder.vdk"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vdk: cannot unmount folder.vdk: it is not a mount point\n");
        // Nothing ever writes to this pipe, so an ordinary open for reading would wait for a
        // writer and hang the test. The kind of file has to be found out before that.
        ASSERT_EQ(::mkfifo((folder / "pipe.vdk").c_str(), 0600), 0);
        run = Run({"list", "pipe.vdk"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "vdk: cannot open archive pipe.vdk: it is a pipe or a device, not a file, and its bytes cannot be "
                  "read by position\n");
    }
    // Help that was asked for is a result: it goes to standard output with status 0, unlike the
    // usage errors above.
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"},
                                                 {"help"},
                                                 {"help", "list"},
                                                 {"list", "--help"},
                                                 {"test", "--help"},
                                                 {"cat", "--help"}}) {
        auto run = Run(help);
        EXPECT_EQ(run.status, 0) << help[0];
        EXPECT_NE(run.out.find("Usage: vdk"), std::string::npos) << run.out;
    }
    // A repeatable option takes one value a use: its help says so.
    auto help = Run({"list", "--help"});
    // Both checks are needed: the first finds the option with one value, the second makes sure
    // that no dots after PATTERN promise several.
    EXPECT_NE(help.out.find("  --exclude PATTERN "), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("PATTERN ..."), std::string::npos) << help.out;
}

TEST_F(Vdk, TestPassesWhatPackWritesAndNamesWhatIsDamaged) {
    folder.Write("files/a.txt", ToString(TextLikeData(30000, 4)));
    folder.Write("files/b.bin", ToString(NoiseData(5000, 5)));
    folder.Write("files/c.txt", "");
    // The blank second line becomes an absent entry. That is why the checks below count 3 entries
    // tested and not 4, and the empty c.txt is one of the three.
    folder.Write("files/list.txt", "a.txt\n\nb.bin\nc.txt\n");
    // Three editions in two modes make six archives, each written over the one before.
    for (const std::string edition : {"demo", "pc-shareware", "pc-retail"}) {
        for (const std::string mode : {"--store", "--compress"}) {
            auto pack =
                Run({"pack", "-q", "-e", edition, "-i", "files", "-l", "files/list.txt", "-o", "packed.vdk", mode});
            ASSERT_EQ(pack.status, 0) << pack.err;
            auto run = Run({"test", "-n", "files/list.txt", "packed.vdk"});
            EXPECT_EQ(run.out, "3 entries tested, 0 damaged\n") << edition << mode;
            EXPECT_EQ(run.status, 0);
        }
    }

    // Cut inside the compressed entry: it falls short; a line leads out. Noise
    // encodes to literals only, so the cut falls between items whatever the encoder.
    Bytes archive = BuildPcArchive(Edition::EditionPcRetail,
                                   {PcEntry::Stored(ToBytes("fine")), PcEntry::Compressed(NoiseData(9000, 6))});
    // The compressed entry is the last in the archive, so the cut falls in its stream and leaves
    // the table and entry 0 whole.
    archive.resize(archive.size() - 100);
    folder.Write("cut.vdk", ToString(archive));
    // Entry 0 has sound data but a name that leaves the output folder. The check counts that too,
    // which is how the total comes to 2 damaged.
    folder.Write("Retail.txt", "..\\fine.txt\r\nlong.txt\r\n");
    auto run = Run({"test", "cut.vdk"});
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 can match only at the very start, so this line has to come first in
    // the report.
    EXPECT_EQ(
        run.out.rfind("#0 ../fine.txt: unsafe: Name list line 1 (entry 0) leaves the output folder: ..\\fine.txt\n", 0),
        0u)
        << run.out;
    EXPECT_NE(run.out.find("#1 long.txt: truncated: its stream gives "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 entries tested, 2 damaged\n"), std::string::npos) << run.out;

    // With a selection only the chosen entries are tested and counted, so the unsafe name of entry
    // 0 does not appear.
    run = Run({"t", "--format", "json", "cut.vdk", "#1"});
    EXPECT_EQ(run.status, 1);
    Json report = Json::parse(run.out);
    EXPECT_EQ(report["tested"], 1);
    EXPECT_EQ(report["damaged"], 1);
    EXPECT_EQ(report["entries"][0]["entry"], 1);
    EXPECT_EQ(report["entries"][0]["problems"][0]["kind"], "truncated");
}

TEST_F(Vdk, TestGivesTheSameReportOnAnyNumberOfThreads) {
    std::string list;
    for (int i = 0; i < 24; ++i) list.append(1, 'e').append(std::to_string(i)).append(".bin\r\n");
    folder.Write("Retail.txt", list);
    // Sound, and cut at places where the decode cells and the piece buffer carry.
    const std::vector<Bytes> archives = SoundAndCutArchives(24);
    for (const Bytes& archive : archives) {
        const std::size_t cut = archive.size();
        folder.Write("in.vdk", ToString(archive));
        for (const std::string format : {"text", "json"}) {
            // One thread gives the report that the others are measured against.
            auto one = Run({"test", "--threads", "1", "--format", format, "in.vdk"});
            // Only the first archive is sound. It is recognised by its address, which works
            // because the loop takes the archives by reference; with copies the comparison would
            // be false each time.
            EXPECT_EQ(one.status, &archive == &archives.front() ? 0 : 1);
            // Output, notes and status must all be the same, so the order in which threads finish
            // may not show in the report.
            for (const std::string threads : {"2", "4", "7"}) {
                auto many = Run({"test", "--threads", threads, "--format", format, "in.vdk"});
                EXPECT_EQ(many.out, one.out) << cut << " " << threads;
                EXPECT_EQ(many.err, one.err);
                EXPECT_EQ(many.status, one.status);
            }
        }
    }

    // Enough entries that their headers are read on several threads too: names
    // used twice, unsafe lines, and the last entries cut off.
    std::vector<PcEntry> small;
    std::string names;
    for (int i = 0; i < 1500; ++i) {
        // Every fifth entry is stored, with 40 to 46 bytes of noise; the others are compressed
        // text of 90 bytes. The index is also the seed.
        small.push_back(i % 5 == 0 ? PcEntry::Stored(NoiseData(40 + i % 7, i))
                                   : PcEntry::Compressed(TextLikeData(90, i)));
        if (i % 97 == 3) names.append("..\\up");
        else if (i % 31 == 0) names.append("same.bin");
        else names.append(1, 's').append(std::to_string(i));
        names.append("\r\n");
    }
    Bytes many = BuildPcArchive(Edition::EditionPcRetail, small);
    // The table lies at the front, 8 + 4 * 1500 = 6008 bytes with the head, so the cut takes data
    // from the end and leaves each offset readable.
    many.resize(many.size() - 500);
    folder.Write("in.vdk", ToString(many));
    folder.Write("Retail.txt", names);
    auto one = Run({"test", "--threads", "1", "--format", "json", "in.vdk"});
    EXPECT_EQ(one.status, 1);
    // Makes sure that the report being compared really holds the unsafe names; equal reports
    // without them would prove less.
    EXPECT_NE(one.out.find("\"unsafe\""), std::string::npos);
    for (const std::string threads : {"2", "4", "7"}) {
        auto run = Run({"test", "--threads", threads, "--format", "json", "in.vdk"});
        EXPECT_EQ(run.out, one.out) << threads;
        EXPECT_EQ(run.status, one.status);
    }
}

TEST_F(Vdk, CatWritesWhatQuarrowWritesForEveryEntry) {
    // Sound and damaged: a compressed entry that runs on past its stream, a stored
    // one cut by the archive's end (the piece buffer fills it), Mac entries past it.
    std::vector<PcEntry> entries = {PcEntry::Stored(NoiseData(5000, 7)), PcEntry::Compressed(TextLikeData(4000, 8)),
                                    PcEntry::Stored(ToBytes("short")), PcEntry::Compressed(TextLikeData(700, 9))};
    // The header now claims 6000 bytes where the stream unpacks to 4000.
    entries[1].header = 6000 | 0x20000000u;
    // Claims 9000 bytes for an entry that has 5, which is more than the rest of the archive can
    // give.
    entries[2].header = 9000;
    Bytes pc = BuildPcArchive(Edition::EditionPcRetail, entries);
    Bytes mac = BuildMacArchive({MacEntry::Of(Bytes(100, 'A')), MacEntry::Of(Bytes(60, 'B'))});
    // Takes 20 of the 60 bytes of the last entry, so 40 are left for it.
    mac.resize(mac.size() - 20);

    for (const auto& [archive, edition] :
         {std::pair{pc, Edition::EditionPcRetail}, std::pair{mac, Edition::EditionMacShareware}}) {
        // Clears the folder between the two passes, so that files of the PC archive cannot be
        // taken for those of the Mac one.
        std::filesystem::remove_all(folder / "in");
        // The full run is the reference for cat. The four names apply to the PC archive; the Mac
        // entries come out named by number, as the lookup of 1.xxx below shows.
        auto full = Extract(archive, "e0.bin\r\ne1.bin\r\ne2.bin\r\ne3.bin\r\n", edition);
        ASSERT_EQ(full.status, 0) << full.out;
        Files files = Outputs();
        // With no files the loop below would check nothing and the test would pass.
        ASSERT_FALSE(files.empty());
        // The entries whose bytes vdk test finds changed (an overlap changes none).
        std::set<int> damaged;
        const auto tested = Run({"test", "--format", "json", "in.vdk"});
        const Json report = Json::parse(tested.out);
        for (const auto& entry : report["entries"])
            for (const auto& problem : entry["problems"])
                if (problem["kind"] != "overlaps") damaged.insert(entry["entry"].get<int>());
        // (A Mac entry's length runs to the next offset, the last one's to the archive's end.)
        if (edition == Edition::EditionPcRetail) {
            // Guards the branch for damaged entries in the same way: the PC archive was spoilt on
            // purpose, so the check has to find something.
            ASSERT_FALSE(damaged.empty()) << tested.out << tested.err;
        }
        // The entry's number is read back from the file name. The leading e is skipped where there
        // is one, and stoi stops at the full stop: both e1.bin and 1.xxx give 1.
        for (const auto& [name, bytes] : files) {
            // e3.bin (PC) or 3.xxx (Mac) is entry 3.
            const int number = std::stoi(name.substr(name[0] == 'e' ? 1 : 0));
            auto run = Run({"cat", "in.vdk", name});
            EXPECT_TRUE(run.out == bytes) << name;
            // The same bytes; a damaged entry is said to be so, as extract says it.
            if (damaged.count(number)) {
                // The status and the message tell of the damage, but the bytes have been written
                // all the same and were compared above.
                EXPECT_EQ(run.status, 1) << name;
                EXPECT_EQ(run.err.rfind("vdk: #" + std::to_string(number) + " ", 0), 0u) << run.err;
                EXPECT_NE(run.err.find("(written as a full run writes it)"), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.status, 0) << name << run.err;
                EXPECT_EQ(run.err, "") << name;
            }
        }
        // A number must lead to the same bytes as the path of that entry.
        auto byNumber = Run({"cat", "in.vdk", "#1"});
        EXPECT_TRUE(byNumber.out == (edition == Edition::EditionMacShareware ? files["1.xxx"] : files["e1.bin"]));
    }

    // in.vdk is still the Mac archive from the second pass, which is why the message speaks of 2
    // entries.
    auto run = Run({"cat", "in.vdk", "#7"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vdk: no entry #7: the table has 2 entries (#0 to #1)\n");
    run = Run({"cat", "in.vdk", "nothing.bin"});
    EXPECT_EQ(run.status, 2);
    // No path comes close to this one, so the message has no suggestion, unlike the one for
    // Readme.txt further up.
    EXPECT_EQ(run.err, "vdk: no entry nothing.bin; vdk list shows the paths\n");
}

TEST_F(Vdk, CatNamesAnAmbiguousPathAndRefusesATerminal) {
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail,
                                                   {PcEntry::Stored(ToBytes("1")), PcEntry::Stored(ToBytes("2"))})));
    // The two names differ only in case, and each entry's data tells which one was written.
    folder.Write("Retail.txt", "Same.txt\r\nsame.TXT\r\n");
    // This spelling equals neither name exactly and both when case is ignored, so cat lists the
    // candidates instead of picking one.
    auto run = Run({"cat", "in.vdk", "SAME.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vdk: SAME.txt is ambiguous: entries #0 #1\n");
    // An exact match wins over one that ignores case, so entry 1 stays reachable by its path.
    run = Run({"cat", "in.vdk", "same.TXT"});
    EXPECT_EQ(run.out, "2");

    if (TargetIsWindows()) return;  // a terminal under Wine is Wine's own console
    ProgramOptions terminal;
    terminal.terminal = true;
    run = Run({"cat", "in.vdk", "#0"}, terminal);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vdk: standard output is a terminal: an entry is binary (use --force, or redirect it)\n");
    // --force lifts the refusal and changes nothing else: the terminal gets the entry's one byte.
    run = Run({"cat", "--force", "in.vdk", "#0"}, terminal);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1");
}

// A hostile table whose 100,000 entries all start at one of two offsets: each
// question about an entry's neighbours must not walk all the others.
TEST_F(Vdk, ManyEntriesAtOneOffsetAreListedAndTestedWithoutAQuadraticWalk) {
    constexpr std::uint32_t count = 100000;
    // The data starts after the head and the table, at 8 + 4 * 100000 = 400008.
    const std::uint32_t first = 8 + 4 * count;
    std::string archive = LittleEndian32(24) + LittleEndian32(count);
    // The offsets alternate between 400008 and 400012, so each entry shares its start with 49,999
    // others. Comparing each entry with all the rest would take about ten thousand million steps.
    for (std::uint32_t i = 0; i < count; ++i) archive += LittleEndian32(first + 4 * (i % 2));
    archive += LittleEndian32(0) + LittleEndian32(0);  // two empty stored entries' headers
    folder.Write("in.vdk", archive);
    auto run = Run({"list", "-q", "-l", "--format", "jsonl", "in.vdk"});
    EXPECT_EQ(run.status, 0);
    // In this format each entry is one line, so counting line ends counts the entries without
    // parsing them all.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), count);
    EXPECT_NE(run.out.find("\"flags\":[\"overlaps\"]"), std::string::npos);
    run = Run({"test", "-q", "in.vdk"});
    // The same overlap that list merely flags, with status 0, counts as damage for test.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("100000 entries tested, 100000 damaged"), std::string::npos);
}

TEST_F(Vdk, HashesAreThoseOfTheExtractedBytes) {
    // The first entry is compressed, so a digest taken over its packed bytes would not match. The
    // second is empty, which has a well-defined digest in each algorithm.
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail,
                                                   {PcEntry::Compressed(ToBytes("abc")), PcEntry::Stored(Bytes())})));
    folder.Write("Retail.txt", "abc.txt\r\nempty\r\n");
    // In each pair the first digest is that of "abc" and the second that of no bytes at all. The
    // CRC of nothing is zero and still has to be printed with all eight digits.
    const std::pair<std::string, std::pair<std::string, std::string>> known[] = {
        {"sha256",
         {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
        {"sha1", {"a9993e364706816aba3e25717850c26c9cd0d89d", "da39a3ee5e6b4b0d3255bfef95601890afd80709"}},
        {"md5", {"900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"}},
        {"crc32", {"352441c2", "00000000"}},
    };
    for (const auto& [algorithm, digests] : known) {
        auto run = Run({"list", "--hash", algorithm, "--format", "json", "in.vdk"});
        ASSERT_EQ(run.status, 0) << run.err;
        Json rows = Json::parse(run.out);
        // The field bears the name of the algorithm, so the same string serves as the option's
        // value and as the key.
        EXPECT_EQ(rows[0][algorithm], digests.first) << algorithm;
        EXPECT_EQ(rows[1][algorithm], digests.second) << algorithm;
    }
}

}  // namespace
}  // namespace quarrow::testing
