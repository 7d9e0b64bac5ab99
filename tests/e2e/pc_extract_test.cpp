// Whole runs on demo, PC shareware and PC retail archives: console bytes, exit
// status and every file written.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "quarrow/lz_encoder.h"
#include "support/extraction_fixture.h"
#include "support/reference_decoder.h"
#include "support/sample_data.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Each test builds an archive in memory from PcEntry values, hands it with a name list and an
// edition to the fixture's Extract, and compares console text, exit status and the files found
// under the output folder "in". Expected console text is put together from Head, Percentages or
// ProgressText, and Report, so a failing run is pinned down to the percentage it reached. Expected
// file bytes come from the entries themselves, or from DecodedBeyondTheStream and PieceModel where
// a header claims more than the entry holds. Loops that run several archives in one test delete
// "in" first, since files left by one run would otherwise count as output of the next.
class PcExtraction : public ExtractionTest {};

// Gives the path that a list line with backslashes stands for on a system with forward slashes. It
// changes separators alone; dots, spaces and letters stay as they are.
std::string NameListLineToRelativePathForTest(std::string line) {
    std::replace(line.begin(), line.end(), '\\', '/');
    return line;
}

// A marker has a place in the offset table but no file, so an archive of markers alone exercises
// the counting and the progress text without any output. A count of 0 gives an archive with an
// empty table.
std::vector<PcEntry> Markers(unsigned count) { return std::vector<PcEntry>(count, PcEntry::Marker()); }

TEST_F(PcExtraction, ProgressBytesForEachTableSize) {
    for (unsigned entries : {0u, 1u, 2u, 3u, 7u, 1000u}) {
        auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, Markers(entries)), "", Edition::EditionPcRetail);
        // The second count passed to Head is 0 because none of the entries is present, yet the
        // progress still steps once for each marker. With no entries there is no percentage at
        // all.
        EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, entries, 0) + ProgressText(entries)) << entries;
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(Outputs().empty());
    }
}

TEST_F(PcExtraction, ProgressBytesLiterally) {
    auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, Markers(2)), "", Edition::EditionPcRetail);
    // With two entries each one is worth 50, so the text steps 050% and 100%. Four backspaces
    // after each percentage put the cursor back on its first digit, and the last one is followed
    // by them too.
    EXPECT_EQ(run.out.substr(run.out.find("Extracted")),
              "Extracted: 050%\b\b\b\b100%\b\b\b\b\r\n\r\nExtraction finished!");
    run = Extract(BuildPcArchive(Edition::EditionPcRetail, Markers(0)), "", Edition::EditionPcRetail);
    EXPECT_EQ(run.out.substr(run.out.find("Extracted")), "Extracted: \r\n\r\nExtraction finished!");
    run = Extract(BuildPcArchive(Edition::EditionPcRetail, Markers(1000)), "", Edition::EditionPcRetail);
    // "Extracted: " is 11 characters long, so what remains starts at the first percentage. Each
    // percentage takes 8 bytes, four visible and four backspaces, which makes entry i start at
    // byte 8 * i.
    std::string progress = run.out.substr(run.out.find("Extracted: ") + 11);
    EXPECT_EQ(progress.substr(0, 8 * 9), Percentages(9, 1000)) << "000% after entries 0 to 8";
    // Entry 9 is the tenth of 1000, the first to reach a whole percent: 10 * 100 / 1000 = 1.
    // Before it, 9 * 100 / 1000 rounds down to 0.
    EXPECT_EQ(progress.substr(8 * 9, 8), "001%\b\b\b\b");
    EXPECT_EQ(progress.substr(8 * 999, 8), "100%\b\b\b\b");
}

TEST_F(PcExtraction, OnATerminalTheBytesAreTheSame) {
    // A terminal gets every changed percentage at once; the bytes do not change.
    // (Under Wine a terminal becomes Wine's console, which redraws the text itself.)
    if (TargetIsWindows()) GTEST_SKIP() << "Wine's console rewrites what reaches a terminal";
    ProgramOptions options;
    options.terminal = true;
    for (unsigned entries : {0u, 3u, 1000u}) {
        auto run =
            Extract(BuildPcArchive(Edition::EditionPcRetail, Markers(entries)), "", Edition::EditionPcRetail, options);
        EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, entries, 0) + ProgressText(entries)) << entries;
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(PcExtraction, StoredEntriesOfEverySize) {
    std::vector<PcEntry> entries;
    std::string list;
    Files expected;
    // Sizes on both sides of 4096 matter because stored data is copied in pieces of that length:
    // 4095 is one short piece, 4096 exactly one, 4097 a full piece and a single byte, 8192 two
    // full ones. The size also serves as the seed, so the contents differ between entries.
    for (std::size_t size : {0, 1, 4095, 4096, 4097, 8192}) {
        Bytes data = NoiseData(size, static_cast<std::uint32_t>(size));
        entries.push_back(PcEntry::Stored(data));
        list += "stored" + std::to_string(size) + ".bin\r\n";
        expected["stored" + std::to_string(size) + ".bin"] = ToString(data);
    }
    for (Edition edition : {Edition::EditionDemo, Edition::EditionPcShareware, Edition::EditionPcRetail}) {
        std::filesystem::remove_all(folder / "in");
        auto run = Extract(BuildPcArchive(edition, entries), list, edition);
        // The empty entry is just its header, four bytes before the next: present.
        EXPECT_EQ(run.out, Head(edition, 6, 6) + ProgressText(6));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Outputs(), expected);
    }
}

TEST_F(PcExtraction, CompressedEntriesIncludingTheLast) {
    // Stored and compressed entries alternate so that a mistake in one kind shows up in its
    // neighbour. NoiseData hardly compresses, RunData is the opposite case, and the empty
    // compressed entry must still produce a file of zero bytes.
    std::vector<PcEntry> entries = {PcEntry::Compressed(TextLikeData(100000, 1)),
                                    PcEntry::Compressed(RunData(20000, 2)), PcEntry::Stored(ToBytes("between")),
                                    PcEntry::Compressed(NoiseData(3000, 3)), PcEntry::Compressed({}),
                                    // Decoded past the end of the archive.
                                    PcEntry::Compressed(TextLikeData(5000, 4))};
    std::string list = "text.txt\nruns.bin\nbetween.txt\nnoise.bin\nempty.bin\nlast.txt\n";
    auto run = Extract(BuildPcArchive(Edition::EditionPcShareware, entries), list, Edition::EditionPcShareware);
    EXPECT_EQ(run.out, Head(Edition::EditionPcShareware, 6, 6) + ProgressText(6));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"text.txt", ToString(entries[0].data)},
                                {"runs.bin", ToString(entries[1].data)},
                                {"between.txt", "between"},
                                {"noise.bin", ToString(entries[3].data)},
                                {"empty.bin", ""},
                                {"last.txt", ToString(entries[5].data)}}));
}

// The output of entry 0 when its header claims more than its own stream yields:
// decoding runs on into whatever its input span reaches.
std::string DecodedBeyondTheStream(const Bytes& archive, std::uint32_t offset, std::uint32_t span, std::uint32_t size) {
    // The 4 bytes skipped are the entry's header. The input then runs to the end of the archive,
    // not to the end of the entry, so it is the span that limits how far the decoder may read; the
    // span is counted from the header, as the offsets are.
    Bytes input(archive.begin() + offset + 4, archive.end());
    DecodeCells cells;
    return ToString(ReferenceDecompress(input, span, size, cells).output);
}

TEST_F(PcExtraction, InputSpanSkipsMarkersInDemoAndSharewareOnly) {
    Bytes data = TextLikeData(3000, 5);
    const std::uint32_t size = 9000;
    PcEntry grown = PcEntry::Compressed(data);
    // The header is replaced after the stream was made from 3000 bytes, so the entry now claims
    // 9000. The flag 0x20000000 keeps it a compressed entry; the low part is the size to produce.
    grown.header = size | 0x20000000;
    std::vector<PcEntry> entries = {grown, PcEntry::Marker(), PcEntry::Marker(), PcEntry::Stored(NoiseData(700, 6)),
                                    PcEntry::Marker()};
    // Filled in the order of the loop below: 0 is demo, 1 is shareware, 2 is retail. The last
    // comparison depends on that order.
    std::string outputs[3];
    int n = 0;
    for (Edition edition : {Edition::EditionDemo, Edition::EditionPcShareware, Edition::EditionPcRetail}) {
        std::filesystem::remove_all(folder / "in");
        Bytes archive = BuildPcArchive(edition, entries);
        // The offset table starts at byte 4 in the demo and at byte 8 in the other editions. With
        // five entries of 4 bytes each, entry 0 lies at 24 or 28. The two markers take no room, so
        // entry 3 follows directly after entry 0's header and stream.
        const std::uint32_t tableStart = edition == Edition::EditionDemo ? 4 : 8;
        const std::uint32_t offset0 = tableStart + 4 * 5,
                            offset3 = offset0 + 4 + static_cast<std::uint32_t>(LzEncode(data).size());
        // Demo and shareware: to entry 3. Retail: to the marker, past 2 GiB, so the
        // output's size ends the decoding.
        std::uint32_t span = edition == Edition::EditionPcRetail ? 0xFFFFFFFF - offset0 : offset3 - offset0;
        auto run = Extract(archive, "grown.bin\n\n\nnext.bin\n", edition);
        EXPECT_EQ(run.status, 0);
        auto files = Outputs();
        // A file that was not written comes back from operator[] as an empty string, so this check
        // catches a missing file as well as a wrong size, and the test ends before the comparisons
        // of contents.
        ASSERT_EQ(files["grown.bin"].size(), size);
        // The first 3000 bytes are what the stream really encodes. The remaining 6000 depend on
        // the bytes that follow it, which is why they are checked against the reference decoder.
        EXPECT_EQ(files["grown.bin"].substr(0, data.size()), ToString(data));
        EXPECT_EQ(files["grown.bin"], DecodedBeyondTheStream(archive, offset0, span, size));
        outputs[n++] = files["grown.bin"];
    }
    EXPECT_NE(outputs[0], outputs[2]) << "the retail span reaches further";
}

TEST_F(PcExtraction, NamesFromTheList) {
    // The older file is longer than what replaces it. If the output were opened without being cut
    // to length, its tail would remain behind the new text.
    folder.Write("in/dup.txt", "an older and longer file that is replaced");
    std::vector<PcEntry> entries = {
        PcEntry::Stored(ToBytes("first")), PcEntry::Stored(ToBytes("deep")), PcEntry::Marker(),
        PcEntry::Stored(ToBytes("one")),   PcEntry::Stored(ToBytes("two")),  PcEntry::Stored(ToBytes("unnamed")),
        PcEntry::Stored(ToBytes("mixed"))};
    std::string list = "dup.txt\r\na\\b\\c.dat\r\nignored\r\ndup.txt\r\ndup2.txt\r\n\r\nx\\y\\z.dat\r\nextra line\r\n";
    auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, entries), list, Edition::EditionPcRetail);
    EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 7, 6) + ProgressText(7));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"dup.txt", "one"},
                                {"a/b/c.dat", "deep"},
                                {"dup2.txt", "two"},
                                {"5.xxx", "unnamed"},
                                {"x/y/z.dat", "mixed"}}));
}

TEST_F(PcExtraction, ForwardSlashesAndAbsoluteLines) {
    auto run = Extract(
        BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("abs")), PcEntry::Stored(ToBytes("mix"))}),
        "/etc/q.txt\nx/y\\z.dat\n", Edition::EditionPcRetail);
    if (!TargetIsWindows()) {
        // Both separators make folders; an absolute line stays below the output folder.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Outputs(), (Files{{"etc/q.txt", "abs"}, {"x/y/z.dat", "mix"}}));
        return;
    }
    // On Windows a forward slash is no separator for the folder rule: the line's
    // folder is not made, and the file cannot be created.
    EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 2, 2) +
                           "Extracted: " + Report("EFCreateError", "Cannot create file in\\/etc/q.txt."));
    // Entry 0 already fails, so no percentage is printed and the run ends with status 1 without
    // reaching the second entry.
    EXPECT_EQ(run.status, 1);
}

TEST_F(PcExtraction, HostileNameListLines) {
    if (TargetIsWindows()) GTEST_SKIP() << "file name limits of this system";
    struct LineCase {
        std::string line;
        std::string failedPath;  // empty: extracted to the line's own path
    };
    const std::string longName(5000, 'n');
    std::string deep;
    for (int i = 0; i < 2500; ++i) deep += "d\\";
    deep += "x";
    // Each case breaks a different rule of the file system, or none. Control characters and
    // surrounding spaces are kept in the name as they are. 5000 letters are too long for one name,
    // 2500 nested folders too long for a path, "." is the output folder itself, and "data\" ends
    // in a separator and leaves no file name.
    const LineCase cases[] = {
        {"a\x01\x1f\x7f\xff.dat", ""},
        {" spaced \t", ""},
        {longName, "in/" + longName},
        {deep, "in/" + NameListLineToRelativePathForTest(deep)},
        {".", "in/."},
        {"data\\", "in/data/"},
    };
    for (const auto& [line, failedPath] : cases) {
        std::filesystem::remove_all(folder / "in");
        auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("x"))}), line + "\n",
                           Edition::EditionPcRetail);
        if (failedPath.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(Outputs(), (Files{{line, "x"}}));
            continue;
        }
        // A clear failure; the report is cut after 1023 characters.
        std::string report = "Exception EFCreateError in module quarrow at XXXXXXXX.\nCannot create file " + failedPath;
        // The report closes with a full stop unless its text already has one, so "in/." gets no
        // second. This comes before the cut: for the two long paths the added stop lies beyond
        // 1023 characters and is lost, while the line end is added after the cut.
        if (report.back() != '.') report += '.';
        if (report.size() > 1023) report.resize(1023);
        EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 1, 1) + "Extracted: " + report + "\r\n")
            << line.substr(0, 20);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Outputs().empty());
    }
}

TEST_F(PcExtraction, OutputFolderThatCannotBeMade) {
    // An archive without an extension is its own output folder, which cannot be made.
    auto run = ExtractNamed("x.y/input", BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("a"))}),
                            TargetPath("x.y/input"));
    EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 1, 1) + "Extracted: " +
                           Report("EFCreateError", "Cannot create file " + TargetPath("x.y/input/0.xxx") + "."));
    EXPECT_EQ(run.status, 1);
}

TEST_F(PcExtraction, ShortListFailsAtTheFirstPresentEntryPastItsEnd) {
    std::vector<PcEntry> entries = {PcEntry::Stored(ToBytes("zero")), PcEntry::Stored(ToBytes("one")),
                                    PcEntry::Marker(), PcEntry::Stored(ToBytes("three"))};
    // The list covers entries 0 and 1. Entry 2 is a marker and needs no line, so the missing line
    // is first noticed at entry 3, after three percentages: 025%, 050% and 075%. Files already
    // written stay.
    auto run = Extract(BuildPcArchive(Edition::EditionDemo, entries), "zero.txt\none.txt\n", Edition::EditionDemo);
    // The report follows the last percentage on the same line.
    EXPECT_EQ(run.out, Head(Edition::EditionDemo, 4, 3) + "Extracted: " + Percentages(3, 4) +
                           Report("EStringListError", "List index out of bounds (3)."));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Outputs(), (Files{{"zero.txt", "zero"}, {"one.txt", "one"}}));
}

TEST_F(PcExtraction, LineLeadingOutOfTheOutputFolderIsRefused) {
    for (const auto& line : std::vector<std::string>{"..\\evil.txt", "a/../../evil.txt", "..", "sub\\..\\..\\x"}) {
        std::filesystem::remove_all(folder / "in");
        std::vector<PcEntry> entries = {PcEntry::Stored(ToBytes("fine")), PcEntry::Stored(ToBytes("evil"))};
        auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, entries), "fine.txt\n" + line + "\n",
                           Edition::EditionPcRetail);
        EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 2, 2) + "Extracted: " + Percentages(1, 2) +
                               Report("EUnsafePath", "Name list line 1 leaves the output folder: " + line +
                                                         (line.back() == '.' ? "" : ".")));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(FilesBelow(folder.Path()).count("evil.txt"), 0u);
        EXPECT_EQ(Outputs(), (Files{{"fine.txt", "fine"}}));
        EXPECT_FALSE(std::filesystem::exists(folder / "in" / "a")) << "no folder of the refused entry";
        EXPECT_FALSE(std::filesystem::exists(folder / "in" / "sub"));
    }
    // A name that merely contains two dots is fine.
    std::filesystem::remove_all(folder / "in");
    // The rule looks at whole path parts. None of "..a", "b..c" and "c..d" equals "..", so the
    // path goes down two folders and is accepted.
    auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("d"))}), "..a\\b..c\\c..d\n",
                       Edition::EditionPcRetail);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), (Files{{"..a/b..c/c..d", "d"}}));
}

TEST_F(PcExtraction, HeaderTheArchiveDoesNotHoldCountsMissingBytesAsZero) {
    // Entry 0 is compressed with a large size; entry 1 starts two bytes before the
    // end of the archive (present: the next offset is smaller) and delivers 05 00.
    PcEntry first = PcEntry::Compressed(ToBytes("abc"));
    PcEntry cut = PcEntry::Stored({});
    std::vector<PcEntry> entries = {first, PcEntry::Stored(ToBytes("x")), cut};
    Bytes archive = BuildPcArchive(Edition::EditionPcRetail, entries, {0x05, 0x00});
    // The first build serves only to learn the archive's size. Offsets are table fields of fixed
    // width, so the second build has the same length and size - 2 still points at the two trailing
    // bytes.
    auto size = static_cast<std::uint32_t>(archive.size());
    entries[1].offset = size - 2;
    entries[2].offset = 8;
    archive = BuildPcArchive(Edition::EditionPcRetail, entries, {0x05, 0x00});
    auto run = Extract(archive, "first\ncut\nlast\n", Edition::EditionPcRetail);
    EXPECT_EQ(run.status, 0);
    auto files = Outputs();
    // The header bytes 05 00 are completed with two zeros to the value 5, without the compressed
    // flag. Entry 0 is compressed and does not go through the piece buffer, so the five bytes of
    // "cut" are the buffer's initial zeros.
    EXPECT_EQ(files["first"], "abc");
    // A stored entry of 5 bytes that the archive no longer holds: the piece buffer's zeros.
    EXPECT_EQ(files["cut"], std::string(5, '\0'));
}

// The piece-by-piece copy, literally, for the expected bytes of stored entries that
// run past the end of the archive.
struct PieceModel {
    // The buffer belongs to the model and not to one call, because what one entry leaves in it
    // shows up in the next. Use one PieceModel for a whole run and copy the stored entries in
    // archive order.
    Bytes piece = Bytes(4096, 0);
    std::string Copy(const Bytes& archive, std::size_t from, std::size_t size) {
        std::string out;
        for (std::size_t done = 0; done < size; done += 4096) {
            std::size_t length = std::min<std::size_t>(4096, size - done);
            // Positions past the archive's end leave the buffer byte alone, so the older contents
            // are written out again. After 5000 bytes, for example, places 0 to 903 hold the
            // second piece and 904 to 4095 still hold the first.
            for (std::size_t k = 0; k < length; ++k)
                if (from + done + k < archive.size()) piece[k] = archive[from + done + k];
            out.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(length));
        }
        return out;
    }
};

TEST_F(PcExtraction, StoredEntryPastTheEndRepeatsThePieceBuffer) {
    // The entry before leaves the piece buffer as its last pieces fill it.
    for (std::size_t firstSize : {1000, 4096, 5000, 300000}) {
        std::filesystem::remove_all(folder / "in");
        Bytes first = NoiseData(firstSize, 8);
        PcEntry cut = PcEntry::Stored(NoiseData(100, 9));
        cut.header = 700000;
        Bytes archive = BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(first), cut});
        // Data of entry 0 starts at 8 + 2 * 4 = 16 plus its 4 byte header. The first Copy is made
        // for the state it leaves, and its result is dropped. With firstSize 1000, each piece of
        // "cut" is its own 100 bytes, then bytes 100 to 999 of the first entry, then zeros.
        PieceModel model;
        model.Copy(archive, 16 + 4, first.size());
        std::string expectedCut = model.Copy(archive, 16 + 4 + first.size() + 4, 700000);
        auto run = Extract(archive, "first\ncut\n", Edition::EditionPcRetail);
        EXPECT_EQ(run.status, 0);
        auto files = Outputs();
        EXPECT_TRUE(files["first"] == ToString(first));
        ASSERT_EQ(files["cut"].size(), 700000u);
        EXPECT_TRUE(files["cut"] == expectedCut)
            << "bytes past the archive's end come from the piece buffer, " << firstSize;
    }
}

TEST_F(PcExtraction, FullDiskIsAFailure) {
    ProgramOptions options;
    // The limit stands in for a full disk: writes that would take a file past 100000 bytes fail,
    // and the entry has 300000.
    options.fileSizeLimit = 100000;
    auto run = Extract(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(NoiseData(300000, 1))}), "big\n",
                       Edition::EditionPcRetail, options);
    EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 1, 1) +
                           "Extracted: " + Report("EWriteError", "Cannot write file " + TargetPath("in/big") + "."));
    EXPECT_EQ(run.status, 1);

    // A compressed entry whose size change cannot be made.
    PcEntry grown = PcEntry::Compressed(ToBytes("tiny"));
    // The stream holds four bytes, but the header claims 200000, twice the limit. What fails is
    // setting the file's size, so the report carries the system's own error 27 instead of the
    // write error above.
    grown.header = 200000 | 0x20000000;
    // Under Wine a size change past the limit does not fail, so only this system shows it.
    if (TargetIsWindows()) return;
    run = Extract(BuildPcArchive(Edition::EditionPcRetail, {grown}), "grown\n", Edition::EditionPcRetail, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 1, 1) +
                           "Extracted: " + Report("EOSError", "System Error.  Code: 27.\nFile too large."));
}

}  // namespace
}  // namespace quarrow::testing
