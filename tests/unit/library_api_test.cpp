// The library's reading API on archives in memory: tables whose heads claim far
// more than the archive holds, state carried between entries when reads come out
// of order, entry facts, and readers on several threads.
#include <thread>

#include <gtest/gtest.h>

#include "quarrow/entry_reader.h"
#include "quarrow/failure.h"
#include "support/archive_builder.h"
#include "support/archive_bytes.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"

namespace quarrow::testing {
namespace {

Archive OpenBytes(const Bytes& bytes) { return Archive::Open(std::make_unique<MemoryArchiveSource>(bytes)); }

std::string Read(EntryReader& reader, std::uint32_t entry) {
    MemorySink sink;
    reader.Read(entry, sink);
    return ToString(sink.Bytes());
}

TEST(HugeTables, SlotsPastTheEndTakeNoMemoryAndReadAsZero) {
    // A 9-byte demo archive whose count reads 419,463,168: one slot and one byte of
    // the next are held; every other slot is zero, the last entry reaches the size.
    Bytes bytes = ToBytes(LittleEndian32(419463168) + LittleEndian32(7) + std::string(1, '\x02'));
    Archive archive = OpenBytes(bytes);
    EXPECT_EQ(archive.Edition(), Edition::EditionDemo);
    EXPECT_EQ(archive.EntryCount(), 419463168u);
    EXPECT_EQ(archive.Slot(0), 7u);
    EXPECT_EQ(archive.Slot(1), 2u);
    EXPECT_EQ(archive.Slot(2), 0u);
    EXPECT_EQ(archive.Slot(419463167), 0u);
    EXPECT_EQ(archive.Slot(419463168), 9u);
    // Entry 0: 2 - 7 wraps, present. Entry 1: 0 - 2 wraps, present. The last: 9 - 0.
    EXPECT_EQ(archive.PresentCount(), 3u);
    EXPECT_EQ(archive.NextPresent(0), 0u);
    EXPECT_EQ(archive.NextPresent(2), 419463167u);
    EXPECT_EQ(archive.NextPresent(419463168), 419463168u);
    EXPECT_FALSE(archive.IsPresent(300000000));
    EXPECT_TRUE(archive.IsPresent(419463167));
}

TEST(HugeTables, MacPairsPastTheEndAreAbsentAndLongEntriesAreNotHeld) {
    Bytes bytes = ToBytes(BigEndianWords({25, 300000000, 16, 5}) + "abcd");
    Archive archive = OpenBytes(bytes);
    EXPECT_EQ(archive.EntryCount(), 300000000u);
    EXPECT_EQ(archive.PresentCount(), 1u);
    EXPECT_EQ(archive.NextPresent(1), 300000000u);
    EXPECT_EQ(archive.Slot(300000000), 20u);
    // Pair 1 is held in part: its offset is "abcd" (also entry 0's bytes), so entry 0
    // runs 1.5 GiB past the archive's end, as zeros after its four bytes.
    EXPECT_EQ(archive.Slot(1), 0x61626364u);
    EntryInfo info = archive.Entry(0);
    EXPECT_EQ(info.Size, 0x61626364u - 16);
    EXPECT_EQ(info.Packed, 4u);
    EXPECT_TRUE(info.Truncated);
    EntryReader reader(archive);
    CountingSink sink;
    reader.Read(0, sink);
    EXPECT_EQ(sink.Count, info.Size);
}

TEST(HugeTables, ACountWhoseTableReaches2GiBIsARangeError) {
    EXPECT_THROW(OpenBytes(ToBytes(LittleEndianWords({24, 0x1FFFFFFF}))), ERangeError);
    EXPECT_NO_THROW(OpenBytes(ToBytes(LittleEndianWords({24, 0x1FFFFFFE}))));
}

// Hand-made streams where the cells decide what the last entry holds: entry 0 ends
// with copies, entry 1 is literals only (it leaves the copy word as it found it),
// and the last entry's stream ends at once: copies that do not arrive take the
// cells' ring position, literals that do not arrive repeat the cells' data byte.
Bytes CellsChain(bool literalsLast, bool withPredecessors) {
    std::vector<PcEntry> entries;
    if (withPredecessors) {
        entries.push_back(PcEntry::Compressed(Bytes(20)));
        entries.back().stream = Bytes{0x03, 'x', 'y', 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
        entries.push_back(PcEntry::Compressed(Bytes(255)));
        entries.back().stream = ToBytes(std::string("\xFF") + "abcdefgh");
    }
    // Unpacked sizes of 255 put 0xFF first in the headers: a decode that runs on into
    // the next entry reads that header as a group of literals, not of copies.
    entries.push_back(PcEntry::Compressed(Bytes(255)));
    entries.back().stream = literalsLast ? Bytes{0xFF} : Bytes{0x03, 'A', 'B'};
    return BuildPcArchive(Edition::EditionPcRetail, entries);
}

TEST(CarriedState, CellsReachEntriesReadOutOfOrder) {
    for (bool literalsLast : {false, true}) {
        Bytes bytes = CellsChain(literalsLast, true);
        Archive archive = OpenBytes(bytes);
        EntryReader inOrder(archive);
        std::string expected[3];
        for (std::uint32_t i = 0; i < 3; ++i) expected[i] = Read(inOrder, i);
        // Without the entries before it, the last one comes out otherwise.
        Bytes alone = CellsChain(literalsLast, false);
        Archive aloneArchive = OpenBytes(alone);
        EntryReader aloneReader(aloneArchive);
        ASSERT_NE(Read(aloneReader, 0), expected[2]);

        for (const std::vector<std::uint32_t>& order : {std::vector<std::uint32_t>{2, 1, 0}, {1, 2}, {2}, {0, 2}}) {
            EntryReader reader(archive);
            for (std::uint32_t i : order) EXPECT_EQ(Read(reader, i), expected[i]) << "entry " << i;
        }
    }
}

TEST(CarriedState, StoredPiecesAndMacBufferReachEntriesReadOutOfOrder) {
    // A stored entry of 5000 bytes, then one whose header claims 6000 with 10 held.
    std::vector<PcEntry> entries = {PcEntry::Stored(NoiseData(5000, 1)), PcEntry::Stored(Bytes(10, 'z'))};
    entries[1].header = 6000;
    Bytes pc = BuildPcArchive(Edition::EditionPcRetail, entries);
    Archive pcArchive = OpenBytes(pc);
    EntryReader pcReader(pcArchive);
    std::string last = Read(pcReader, 1);
    // The first piece: ten 'z', then the piece buffer's bytes from entry 0's last
    // piece (its 904 bytes, then the tail of the piece before); the second piece
    // repeats the buffer.
    Bytes first = NoiseData(5000, 1);
    std::string piece = std::string(10, 'z') + ToString(Bytes(first.begin() + 4096 + 10, first.end())) +
                        ToString(Bytes(first.begin() + 904, first.begin() + 4096));
    ASSERT_EQ(piece.size(), 4096u);
    EXPECT_EQ(last, piece + piece.substr(0, 6000 - 4096));

    // Mac: entry 0 holds 100 'A'; entry 1 runs from 140 to 500, past the end at 200.
    Bytes mac = ToBytes(BigEndianWords({25, 3, 40, 100, 140, 1, 500, 0}) + std::string(8, '\0') +
                        std::string(100, 'A') + std::string(60, 'B'));
    Archive macArchive = OpenBytes(mac);
    EntryReader macReader(macArchive);
    EXPECT_EQ(Read(macReader, 1), std::string(60, 'B') + std::string(40, 'A') + std::string(260, '\0'));
    EXPECT_EQ(macReader.MacExtension(1), ".xxx");
}

TEST(EntryFacts, MethodSizePackedAndTruncation) {
    std::vector<PcEntry> entries = {PcEntry::Stored(Bytes(100, 's')), PcEntry::Marker(),
                                    PcEntry::Compressed(TextLikeData(3000, 2)), PcEntry::Stored(Bytes(50, 't'))};
    entries[3].header = 80;  // claims 30 bytes more than the archive holds
    Bytes bytes = BuildPcArchive(Edition::EditionPcShareware, entries);
    Archive archive = OpenBytes(bytes);
    EntryInfo stored = archive.Entry(0);
    EXPECT_EQ(stored.Method, EntryMethod::Stored);
    EXPECT_EQ(stored.Size, 100u);
    EXPECT_EQ(stored.Packed, 104u);
    EXPECT_FALSE(stored.Truncated);
    EXPECT_EQ(archive.Entry(1).Method, EntryMethod::Absent);
    EntryInfo lz = archive.Entry(2);
    EXPECT_EQ(lz.Method, EntryMethod::Lz);
    EXPECT_EQ(lz.Size, 3000u);
    EXPECT_EQ(lz.Packed, archive.Slot(3) - archive.Slot(2));
    EXPECT_LT(lz.Packed, 3000u);
    EntryInfo cut = archive.Entry(3);
    EXPECT_EQ(cut.Packed, 54u);
    EXPECT_TRUE(cut.Truncated);

    EntryReader reader(archive);
    EXPECT_THROW(Read(reader, 1), ENoEntry);
    EXPECT_EQ(reader.PathOf(2, nullptr).Display, "2.xxx");
    NameList names = NameList::FromText("a\\b.txt\r\n\r\n..\\up\r\n");
    EXPECT_EQ(reader.PathOf(0, &names).Display, "a/b.txt");
    EXPECT_EQ(reader.PathOf(2, &names).Safety, PathSafety::LeavesFolder);
    EXPECT_EQ(reader.PathOf(3, &names).Display, "3.xxx");  // past the list's end
}

// Each reader owns its decoder and buffers; the archive is read with positioned
// reads only. Run under ThreadSanitizer by the thread preset.
TEST(Threads, TwoReadersOnTwoThreadsShareNothing) {
    std::vector<PcEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(PcEntry::Compressed(TextLikeData(20000 + 100 * i, i)));
    Bytes bytes = BuildPcArchive(Edition::EditionPcRetail, entries);
    Archive archive = OpenBytes(bytes);
    std::string results[2];
    auto work = [&](int which) {
        EntryReader reader(archive);
        for (int round = 0; round < 3; ++round)
            for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
                std::uint32_t entry = which == 0 ? i : archive.EntryCount() - 1 - i;
                if (Read(reader, entry) != ToString(TextLikeData(20000 + 100 * entry, entry)))
                    results[which] += "entry " + std::to_string(entry) + " differs; ";
            }
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(results[1], "");
}

}  // namespace
}  // namespace quarrow::testing
