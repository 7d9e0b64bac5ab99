// Edition detection, the entry tables of every layout as the format reads them, and
// the lines quarrow prints for them.
#include "archive/entry_index.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "archive/layout.h"
#include "archive_index.h"
#include "platform/console.h"
#include "quarrow/failure.h"
#include "support/archive_bytes.h"
#include "support/temp_folder.h"

namespace quarrow {
namespace {

using layout::SwapBytes32;
using testing::BigEndianWords;
using testing::LittleEndianWords;
using Slots = std::vector<std::uint32_t>;
using Flags = std::vector<std::uint8_t>;
constexpr std::uint32_t kNoEntry = NoEntry;

// The whole index, every slot and flag spelled out, as the format describes it.
struct SpelledIndex {
    std::uint32_t EntryCount = 0;
    Slots EntryOffsets;
    Flags EntryPresent;
    std::uint32_t PresentCount = 0;
};

// Reads through the public accessors, so tests see slots and flags as callers do, however they are
// stored. There is one slot more than entries: the last holds the archive's size and closes the
// final entry, hence the <= in the first loop.
SpelledIndex Spell(const Archive& archive) {
    SpelledIndex index;
    index.EntryCount = archive.EntryCount();
    for (std::uint32_t i = 0; i <= archive.EntryCount(); ++i) index.EntryOffsets.push_back(archive.Slot(i));
    for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) index.EntryPresent.push_back(archive.IsPresent(i));
    index.PresentCount = archive.PresentCount();
    return index;
}

struct IndexRead {
    Edition edition;
    SpelledIndex index;
    std::string printed;
};

// Runs the real path from a file on disk to the printed lines. The edition has to be detected
// before ReadArchiveIndex, because the source is moved into that call. When no archive comes back,
// the index keeps its empty defaults.
IndexRead ReadIndexOf(const std::string& archive) {
    testing::TempFolder folder;
    auto source = OpenArchiveFile(folder.Write("a.vdk", archive).string());
    IndexRead read{};
    read.edition = Archive::DetectEdition(*source);
    Console console(read.printed);
    auto opened = ReadArchiveIndex(std::move(source), console);
    if (opened) read.index = Spell(*opened);
    return read;
}

TEST(SwapBytes32, ReversesTheFourBytes) {
    EXPECT_EQ(SwapBytes32(0x12345678), 0x78563412u);
    EXPECT_EQ(SwapBytes32(0x19000000), 25u);
}

// The head is given as raw file bytes, since their order is what tells the PC editions from the
// Mac ones.
struct IdentifierCase {
    std::string head;
    Edition edition;
    std::string_view editionLine;
};

class EditionDetection : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(EditionDetection, FollowsTheFirstWord) {
    // The zeros after the head give the editions that have an identifier an entry count of 0, so
    // the table stays empty and the first line is what matters.
    auto read = ReadIndexOf(GetParam().head + std::string(8, '\0'));
    EXPECT_EQ(read.edition, GetParam().edition);
    EXPECT_EQ(read.printed.substr(0, read.printed.find('\r')), GetParam().editionLine);
}

// The explicit length of 4 keeps the NUL bytes, which would otherwise end the string. The whole
// word has to match: 18 00 00 01 starts like PC Retail but is taken for the demo.
INSTANTIATE_TEST_SUITE_P(
    FirstWord, EditionDetection,
    ::testing::Values(
        IdentifierCase{std::string("\x18\0\0\0", 4), Edition::EditionPcRetail, "PC Retail Version detected!"},
        IdentifierCase{std::string("\x19\0\0\0", 4), Edition::EditionPcShareware, "PC Shareware Version detected!"},
        IdentifierCase{std::string("\0\0\0\x19", 4), Edition::EditionMacShareware, "Mac Shareware Version detected!"},
        IdentifierCase{std::string("\0\0\0\x18", 4), Edition::EditionMacRetail, "Mac Retail Version detected!"},
        IdentifierCase{std::string("\x02\0\0\0", 4), Edition::EditionDemo, "Prerelease Demo detected!"},
        IdentifierCase{std::string("\x18\0\0\x01", 4), Edition::EditionDemo, "Prerelease Demo detected!"},
        // Shorter than a word: the missing bytes count as zero.
        IdentifierCase{"", Edition::EditionDemo, "Prerelease Demo detected!"}));

TEST(EditionDetection, ShortArchiveReadsMissingIdentifierBytesAsZero) {
    auto read = ReadIndexOf("\x19");
    EXPECT_EQ(read.edition, Edition::EditionPcShareware);
    EXPECT_EQ(read.index.EntryCount, 0u);
    // Just the size slot is left, and it holds 1, the length of the one-byte archive.
    EXPECT_EQ(read.index.EntryOffsets, Slots{1});
}

TEST(EditionDetection, MacRetailReadsNoTable) {
    auto read = ReadIndexOf(BigEndianWords({24, 5, 100, 10}));
    EXPECT_EQ(read.printed, "Mac Retail Version detected!\r\nNot yet implemented. Program will close now.\r\n");
    EXPECT_EQ(read.index.EntryCount, 0u);
    // A table with no entries would still have its size slot, so an empty list shows that no
    // archive was returned at all, although the header names 5 entries.
    EXPECT_TRUE(read.index.EntryOffsets.empty());
    EXPECT_TRUE(read.index.EntryPresent.empty());
}

// The demo has no identifier word: its first word is already the entry count, and the offsets
// follow. Entry 0 spans 20 - 16 = 4 bytes and is present, entry 1 spans none and is not, and entry
// 2 runs from 20 to the end at 30. Two of three prints as 66%, since the fraction is dropped.
TEST(DemoTable, WorkedExample) {
    std::string archive = LittleEndianWords({3, 16, 20, 20});
    archive.resize(30, 'x');
    auto read = ReadIndexOf(archive);
    EXPECT_EQ(read.edition, Edition::EditionDemo);
    EXPECT_EQ(read.index.EntryOffsets, (Slots{16, 20, 20, 30}));
    EXPECT_EQ(read.index.EntryPresent, (Flags{1, 0, 1}));
    EXPECT_EQ(read.index.PresentCount, 2u);
    EXPECT_EQ(read.printed, "Prerelease Demo detected!\r\nFile entries: 3\r\nActual files: 2 (66%)\r\n\r\n");
}

// Because the count shares its place with the other editions' identifier, a demo archive with one
// of these counts cannot be told apart from them.
TEST(DemoTable, CountOfAnIdentifierValueTakesTheArchiveForAnotherEdition) {
    EXPECT_EQ(ReadIndexOf(LittleEndianWords({24, 0})).edition, Edition::EditionPcRetail);
    EXPECT_EQ(ReadIndexOf(LittleEndianWords({0x18000000})).edition, Edition::EditionMacRetail);
    EXPECT_EQ(ReadIndexOf(LittleEndianWords({0x19000000, 0})).edition, Edition::EditionMacShareware);
}

TEST(PcTable, SlotsTheArchiveDoesNotHoldAreZero) {
    // The file is 12 bytes long and stores just slot 0 of the three it announces. Entry 0 is still
    // present, as 0 - 4 wraps to a large distance; entry 1 spans 0 - 0 and is absent; entry 2
    // reaches from 0 to the size, 12.
    auto read = ReadIndexOf(LittleEndianWords({24, 3, 4}));
    EXPECT_EQ(read.index.EntryOffsets, (Slots{4, 0, 0, 12}));
    EXPECT_EQ(read.index.EntryPresent, (Flags{1, 0, 1}));
}

struct PresenceCase {
    Slots slots;  // the table's offsets; the size slot is appended
    std::uint32_t archiveSize;
    Flags present;
};

class PcPresenceRule : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(PcPresenceRule, NeedsAHeadersWorthBeforeTheNextSlot) {
    EntryIndex index;
    index.Edition = Edition::EditionPcRetail;
    index.EntryCount = static_cast<std::uint32_t>(GetParam().slots.size());
    index.ExplicitSlots = GetParam().slots;
    index.SizeSlot = GetParam().archiveSize;
    // The filler 7 is neither 0 nor 1, so a flag that MarkPresentPcEntries failed to write would
    // show up in the comparison.
    index.ExplicitPresent.assign(index.EntryCount, 7);
    MarkPresentPcEntries(index);
    EXPECT_EQ(index.ExplicitPresent, GetParam().present);
    EXPECT_EQ(index.PresentCount,
              static_cast<std::uint32_t>(std::count(GetParam().present.begin(), GetParam().present.end(), 1)));
}

// The limit is 4 bytes, compared as an unsigned distance: 100 to 104 is present, 100 to 103 is
// not, and a last entry at 196 of 200 just fits while 197 does not. From 150 to 100 the distance
// wraps to 0xFFFFFFCE. An entry whose own slot is kNoEntry is absent whatever follows it.
INSTANTIATE_TEST_SUITE_P(Rule, PcPresenceRule,
                         ::testing::Values(PresenceCase{{100, 104}, 200, {1, 1}}, PresenceCase{{100, 103}, 200, {0, 1}},
                                           PresenceCase{{100, 101}, 200, {0, 1}}, PresenceCase{{100, 100}, 200, {0, 1}},
                                           PresenceCase{{100, kNoEntry, 150}, 200, {1, 0, 1}},
                                           PresenceCase{{kNoEntry, kNoEntry}, 200, {0, 0}},
                                           // A smaller next offset wraps to a large distance.
                                           PresenceCase{{150, 100}, 200, {1, 1}}, PresenceCase{{196}, 200, {1}},
                                           PresenceCase{{197}, 200, {0}}, PresenceCase{{}, 200, {}}));

// The Mac table stores big-endian pairs of offset and size. Entry 1 is absent because its size is
// 0, and the last slot is the archive's size, 180.
TEST(MacTable, SizesOnlyDecidePresence) {
    std::string archive = BigEndianWords({25, 3, 100, 50, 150, 0, 150, 30});
    archive.resize(180, 'm');
    auto read = ReadIndexOf(archive);
    EXPECT_EQ(read.edition, Edition::EditionMacShareware);
    EXPECT_EQ(read.index.EntryOffsets, (Slots{100, 150, 150, 180}));
    EXPECT_EQ(read.index.EntryPresent, (Flags{1, 0, 1}));
    EXPECT_EQ(read.index.PresentCount, 2u);

    // Entry 0 states a size of 10 but the next offset is 50 bytes on; the slots still come out as
    // 100 and 150, so the stated size does not move them.
    archive = BigEndianWords({25, 2, 100, 10, 150, 30});
    archive.resize(180, 'm');
    read = ReadIndexOf(archive);
    EXPECT_EQ(read.index.EntryOffsets, (Slots{100, 150, 180}));
    EXPECT_EQ(read.index.EntryPresent, (Flags{1, 1}));
}

// Pair i is read into slots i and i + 1, so each pair overwrites the size the one before it left
// there. That is why a pair cut short mixes new bytes with old ones.
TEST(MacTable, ShortPairKeepsTheSlotsEarlierBytes) {
    // Pair 1 delivers two bytes (00 00); the rest of slot 1 keeps pair 0's size 0x01020304
    // in its little-endian storage (04 03 02 01), giving 00 00 02 01; slot 2 keeps 0.
    std::string archive = BigEndianWords({25, 2, 7, 0x01020304}) + std::string("\0\0", 2);
    auto read = ReadIndexOf(archive);
    EXPECT_EQ(read.index.EntryOffsets[0], 7u);
    EXPECT_EQ(read.index.EntryOffsets[1], 0x00000201u);
    // Entry 1 takes its size from slot 2, which the short pair never reached, so it counts as 0
    // and the entry is absent.
    EXPECT_EQ(read.index.EntryPresent, (Flags{1, 0}));
    // Once presence is decided, slot 2 receives the archive's size: four words and two bytes, 18.
    EXPECT_EQ(read.index.EntryOffsets[2], 18u);

    archive = BigEndianWords({25, 2, 7, 0x102}) + std::string("\xAA", 1);
    read = ReadIndexOf(archive);
    // Slot 1's storage becomes AA 01 00 00, read big-endian: 0xAA010000.
    EXPECT_EQ(read.index.EntryOffsets[1], 0xAA010000u);
}

// The percentage is cut, not rounded: 2 of 3 is 66. A count of 0 must not be divided by, and
// 0xFFFFFFFF * 100 does not fit in 32 bits, so the last case needs a wider product.
TEST(Statistics, ActualFilesPercentage) {
    EXPECT_EQ(ActualFilesLine(987, 1024), "Actual files: 987 (96%)");
    EXPECT_EQ(ActualFilesLine(1, 3), "Actual files: 1 (33%)");
    EXPECT_EQ(ActualFilesLine(2, 3), "Actual files: 2 (66%)");
    EXPECT_EQ(ActualFilesLine(3, 3), "Actual files: 3 (100%)");
    EXPECT_EQ(ActualFilesLine(0, 0), "Actual files: 0 (0%)");
    EXPECT_EQ(ActualFilesLine(0xFFFFFFFF, 0xFFFFFFFF), "Actual files: 4294967295 (100%)");
}

TEST(Statistics, CountTooLargeForTheTableIsARangeError) {
    std::string printed;
    testing::TempFolder folder;
    auto source = OpenArchiveFile(folder.Write("a.vdk", LittleEndianWords({25, 0x1FFFFFFF})).string());
    Console console(printed);
    // A try block is used so that the message can be checked too; FAIL covers the case where
    // nothing is thrown.
    try {
        ReadArchiveIndex(std::move(source), console);
        FAIL() << "no failure raised";
    } catch (const ERangeError& failure) {
        EXPECT_EQ(failure.Message(), "Range check error");
    }
    // The edition line is printed before the count is checked, and the failure comes before any
    // line about the entries.
    EXPECT_EQ(printed, "PC Shareware Version detected!\r\n");
}

}  // namespace
}  // namespace quarrow
