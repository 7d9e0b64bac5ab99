// Whole runs on Mac shareware archives: numbered files named by their content.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/extraction_fixture.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Fixture for Mac shareware runs. The name list passed is empty because these files are named by
// entry number plus an extension chosen from the entry's first bytes.
class MacExtraction : public ExtractionTest {
protected:
    ProgramRun ExtractMac(const Bytes& archive) { return Extract(archive, "", Edition::EditionMacShareware); }
};

// A head of big-endian (offset, size) pairs, padded with `fill` to `size` bytes.
Bytes MacHead(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> pairs, std::size_t size, char fill) {
    // The head takes 8 bytes plus 8 for each pair. `size` must be at least that, since the resize
    // below would otherwise cut pairs off: three pairs need 32.
    std::string bytes = BigEndianWords({25, static_cast<std::uint32_t>(pairs.size())});
    for (auto [offset, storedSize] : pairs) bytes += BigEndianWords({offset, storedSize});
    bytes.resize(size, fill);
    return ToBytes(bytes);
}

TEST_F(MacExtraction, WorkedExample) {
    // Entry 0 fills bytes 32 to 8224, entry 1 has size 0 and is absent, and entry 2 takes the last
    // 12 bytes. The opening bytes 00 40 00 80 give .fog, and 00 02 00 04 give .img. The explicit
    // length 4 keeps the zero bytes in the string literals.
    std::string entry0(8192, 'f');
    entry0.replace(0, 4, std::string("\x00\x40\x00\x80", 4));
    std::string entry2 = std::string("\x00\x02\x00\x04", 4) + "eightbyt";
    Bytes archive = ToBytes(ToString(MacHead({{32, 8192}, {8224, 0}, {8224, 12}}, 32, 0)) + entry0 + entry2);
    ASSERT_EQ(archive.size(), 8236u);
    auto run = ExtractMac(archive);
    // Three entries, two present. The absent one still advances the progress, and percentages are
    // cut, not rounded: 2 of 3 shows as 066.
    EXPECT_EQ(run.out, Head(Edition::EditionMacShareware, 3, 2) +
                           "Extracted: 033%\b\b\b\b066%\b\b\b\b100%\b\b\b\b\r\n\r\nExtraction finished!");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"0.fog", entry0}, {"2.img", entry2}}));
}

TEST_F(MacExtraction, EntriesRunToTheNextOffsetWhateverTheirStoredSize) {
    // The fill serves as entry data: entry 0 is bytes 100 to 150, entry 2 is 150 to 180. Bytes
    // "aaaa" match no known head, hence .xxx.
    Bytes archive = MacHead({{100, 50}, {150, 0}, {150, 30}}, 180, 'a');
    auto run = ExtractMac(archive);
    EXPECT_EQ(run.out, Head(Edition::EditionMacShareware, 3, 2) + ProgressText(3));
    EXPECT_EQ(Outputs(), (Files{{"0.xxx", std::string(50, 'a')}, {"2.xxx", std::string(30, 'a')}}));

    // Without this, 2.xxx from the first archive would still be among the outputs of the second,
    // which has two entries.
    std::filesystem::remove_all(folder / "in");
    // Stored sizes 10 and 5: entry 0 spans 50 bytes, the last one runs to the archive's end.
    archive = MacHead({{100, 10}, {150, 5}}, 180, 'b');
    run = ExtractMac(archive);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"0.xxx", std::string(50, 'b')}, {"1.xxx", std::string(30, 'b')}}));
}

TEST_F(MacExtraction, EmptyTableAndAbsentEntries) {
    auto run = ExtractMac(BuildMacArchive({}));
    EXPECT_EQ(run.out, Head(Edition::EditionMacShareware, 0, 0) + "Extracted: \r\n\r\nExtraction finished!");
    EXPECT_TRUE(Outputs().empty());

    // The file keeps its table position, 1, although it is the only entry present. The text "snd!"
    // does not make it a .snd file.
    run = ExtractMac(BuildMacArchive({MacEntry::Absent(), MacEntry::Of(ToBytes("snd!")), MacEntry::Absent()}));
    EXPECT_EQ(run.out, Head(Edition::EditionMacShareware, 3, 1) + ProgressText(3));
    EXPECT_EQ(Outputs(), (Files{{"1.xxx", "snd!"}}));
}

TEST_F(MacExtraction, ExistingFileIsReplaced) {
    // The older file has 24 bytes and the new entry 7, so a write that did not truncate would
    // leave a visible tail.
    folder.Write("in/0.snd", "a much longer older file");
    auto run = ExtractMac(BuildMacArchive({MacEntry::Of(ToBytes(std::string("\x00\x01\x00\x01", 4) + "pcm"))}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"0.snd", std::string("\x00\x01\x00\x01", 4) + "pcm"}}));
}

TEST_F(MacExtraction, NextOffsetBelowTheEntrysOwnIsARangeError) {
    // Entry 1 at 200 is followed by entry 2 at 150: a negative length.
    Bytes archive = MacHead({{40, 10}, {200, 10}, {150, 10}}, 260, 'c');
    // Entry 0 runs from 40 to 200, is written in full and stays on disk. Entry 1 would be 150 -
    // 200 = -50 bytes long and fails before any file is made for it.
    auto run = ExtractMac(archive);
    EXPECT_EQ(run.out, Head(Edition::EditionMacShareware, 3, 3) + "Extracted: 033%\b\b\b\b" +
                           Report("ERangeError", "Range check error."));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Outputs(), (Files{{"0.xxx", std::string(160, 'c')}}));
}

TEST_F(MacExtraction, EntryPastTheEndOfATruncatedArchiveKeepsTheBuffersEarlierBytes) {
    // Entry 0: 100 bytes of 'A'. Entry 1 starts at 140 and runs to entry 2's offset
    // 500, far past the archive's end at 200: 60 bytes arrive, then entry 0's
    // bytes up to its length, then zeros.
    std::string archive = ToString(MacHead({{40, 100}, {140, 1}, {500, 0}}, 40, 0));
    archive += std::string(100, 'A') + std::string(60, 'B');
    // Entry 1 is 500 - 140 = 360 bytes long: 60 read, 40 left over from entry 0's 100, and 260
    // zeros. The short read is no error, so the status is 0.
    auto run = ExtractMac(ToBytes(archive));
    EXPECT_EQ(run.status, 0);
    std::string expected = std::string(60, 'B') + std::string(40, 'A') + std::string(260, '\0');
    EXPECT_EQ(Outputs(), (Files{{"0.xxx", std::string(100, 'A')}, {"1.xxx", expected}}));
}

TEST_F(MacExtraction, FullDiskIsAFailure) {
    ProgramOptions options;
    // The limit lies below the entry's 5000 bytes, so its write cannot complete. No percentage is
    // expected before the report, as progress is shown only once an entry is done.
    options.fileSizeLimit = 1000;
    auto run = Extract(BuildMacArchive({MacEntry::Of(Bytes(5000, 7))}), "", Edition::EditionMacShareware, options);
    EXPECT_EQ(run.out, Head(Edition::EditionMacShareware, 1, 1) +
                           "Extracted: " + Report("EWriteError", "Cannot write file " + TargetPath("in/0.xxx") + "."));
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace quarrow::testing
