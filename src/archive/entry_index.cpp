#include "archive/entry_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file_stream.h"

namespace quarrow {
namespace {

using layout::kEntryHeaderSize;
using layout::LoadLittleEndian32;
using layout::StoreLittleEndian32;
using layout::kMacRetailId;
using layout::kMacSharewareId;
using layout::kPcRetailId;
using layout::kPcSharewareId;
// The offsets array may not reach 2 GiB.
constexpr std::uint64_t kLargestOffsetsBytes = std::uint64_t{1} << 31;
// Big-endian table pairs are read in runs of this many.
constexpr std::size_t kPairsPerRead = 8192;

// A 32-bit word of which only the delivered bytes replace the previous value.
std::uint32_t ReadWord(FileStream& stream, std::uint32_t previous = 0) {
    std::uint8_t bytes[4];
    StoreLittleEndian32(previous, bytes);
    stream.Read(bytes, sizeof bytes);
    return LoadLittleEndian32(bytes);
}

void SizeArrays(EntryIndex& index) {
    if ((std::uint64_t{index.EntryCount} + 1) * 4 >= kLargestOffsetsBytes) Raise<ERangeError>("Range check error");
    OrOutOfMemory([&] {
        index.EntryOffsets.assign(std::size_t{index.EntryCount} + 1, 0);
        index.EntryPresent.assign(index.EntryCount, 0);
    });
}

std::uint32_t ArchiveSizeSlot(const FileStream& stream) {
    // Archives of 4 GiB or more do not fit the format's 32-bit size slot.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(stream.Size(), 0xFFFFFFFF));
}

void ReadPcTable(FileStream& stream, EntryIndex& index) {
    index.EntryCount = ReadWord(stream);
    SizeArrays(index);
    // One read straight into the slots; slots the archive does not hold stay 0.
    stream.Read(index.EntryOffsets.data(), std::size_t{index.EntryCount} * 4);
    if constexpr (std::endian::native == std::endian::big) {
        for (std::uint32_t i = 0; i < index.EntryCount; ++i)
            index.EntryOffsets[i] = SwapBytes32(index.EntryOffsets[i]);
    }
    index.EntryOffsets[index.EntryCount] = ArchiveSizeSlot(stream);
    MarkPresentPcEntries(index);
}

// Each (offset, size) pair lands in slots i and i + 1; the next pair's offset then
// replaces the size, which serves the presence rule alone.
void ReadMacTable(FileStream& stream, EntryIndex& index) {
    index.EntryCount = SwapBytes32(ReadWord(stream));
    SizeArrays(index);

    std::vector<std::uint8_t> run(kPairsPerRead * 8);
    std::size_t runFirst = 0, runDelivered = 0, runLength = 0;
    auto& slots = index.EntryOffsets;
    for (std::uint32_t i = 0; i < index.EntryCount; ++i) {
        if (i >= runFirst + runLength) {
            runFirst = i;
            runLength = std::min<std::size_t>(kPairsPerRead, index.EntryCount - i);
            runDelivered = stream.Read(run.data(), runLength * 8);
        }
        // Bytes of the pair that the archive does not hold keep the slots' earlier bytes.
        std::uint8_t pair[8];
        StoreLittleEndian32(slots[i], pair);
        StoreLittleEndian32(slots[i + 1], pair + 4);
        std::size_t pairStart = (i - runFirst) * 8;
        std::size_t delivered = runDelivered > pairStart ? std::min<std::size_t>(8, runDelivered - pairStart) : 0;
        std::memcpy(pair, run.data() + pairStart, delivered);
        slots[i] = SwapBytes32(LoadLittleEndian32(pair));
        slots[i + 1] = SwapBytes32(LoadLittleEndian32(pair + 4));

        index.EntryPresent[i] = slots[i + 1] != 0;
        index.PresentCount += index.EntryPresent[i];
    }
    slots[index.EntryCount] = ArchiveSizeSlot(stream);
}

void PrintStatistics(Console& console, const EntryIndex& index) {
    console.WriteLine("File entries: " + std::to_string(index.EntryCount));
    console.WriteLine(ActualFilesLine(index.PresentCount, index.EntryCount));
    console.WriteLine();
}

}  // namespace

std::uint32_t SwapBytes32(std::uint32_t value) noexcept {
    return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
}

void MarkPresentPcEntries(EntryIndex& index) {
    index.PresentCount = 0;
    for (std::uint32_t i = 0; i < index.EntryCount; ++i) {
        std::uint32_t offset = index.EntryOffsets[i];
        bool present = offset != kNoEntry && index.EntryOffsets[i + 1] - offset >= kEntryHeaderSize;
        index.EntryPresent[i] = present;
        index.PresentCount += present;
    }
}

std::string ActualFilesLine(std::uint32_t presentCount, std::uint32_t entryCount) {
    // An empty table has no share to speak of; it shows 0%.
    std::uint64_t percent = entryCount == 0 ? 0 : std::uint64_t{presentCount} * 100 / entryCount;
    return "Actual files: " + std::to_string(presentCount) + " (" + std::to_string(percent) + "%)";
}

Edition ReadArchiveIndex(FileStream& archiveStream, Console& console, EntryIndex& index) {
    // An archive shorter than four bytes reads its missing identifier bytes as zero.
    std::uint32_t word = ReadWord(archiveStream);
    std::uint32_t swapped = SwapBytes32(word);

    if (word == kPcRetailId || word == kPcSharewareId) {
        console.WriteLine(word == kPcRetailId ? "PC Retail Version detected!" : "PC Shareware Version detected!");
        ReadPcTable(archiveStream, index);
        PrintStatistics(console, index);
        return word == kPcRetailId ? Edition::EditionPcRetail : Edition::EditionPcShareware;
    }
    if (swapped == kMacSharewareId) {
        console.WriteLine("Mac Shareware Version detected!");
        ReadMacTable(archiveStream, index);
        PrintStatistics(console, index);
        return Edition::EditionMacShareware;
    }
    if (swapped == kMacRetailId) {
        console.WriteLine("Mac Retail Version detected!");
        console.WriteLine("Not yet implemented. Program will close now.");
        return Edition::EditionMacRetail;
    }

    // No identifier: the first word is a demo archive's entry count.
    archiveStream.Seek(0);
    console.WriteLine("Prerelease Demo detected!");
    ReadPcTable(archiveStream, index);
    PrintStatistics(console, index);
    return Edition::EditionDemo;
}

}  // namespace quarrow
