#include "archive/entry_index.h"

#include <algorithm>
#include <cstring>

#include "archive/layout.h"
#include "quarrow/archive.h"
#include "quarrow/failure.h"

namespace quarrow {
namespace {

using layout::LoadLittleEndian32;
using layout::SwapBytes32;
// The offsets table of the format may not reach 2 GiB.
constexpr std::uint64_t kLargestOffsetsBytes = std::uint64_t{1} << 31;
// Big-endian table pairs are read in runs of this many.
constexpr std::size_t kPairsPerRead = 8192;

// A 32-bit little-endian word at `offset`; bytes past the end read as zero.
std::uint32_t WordAt(const ArchiveSource& source, std::uint64_t offset) {
    std::uint8_t bytes[4] = {};
    source.ReadAt(offset, bytes, sizeof bytes);
    return LoadLittleEndian32(bytes);
}

void CheckCount(std::uint32_t count) {
    if ((std::uint64_t{count} + 1) * 4 >= kLargestOffsetsBytes) Raise<ERangeError>("Range check error");
}

std::uint32_t SizeSlot(const ArchiveSource& source) {
    // Archives of 4 GiB or more do not fit the format's 32-bit size slot.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(source.Size(), layout::kLargestArchive));
}

// Slots the archive holds, whole or in part (a part's missing bytes are zero).
std::uint32_t HeldSlots(const ArchiveSource& source, std::uint64_t tableStart, std::uint64_t slotSize,
                        std::uint32_t count) {
    std::uint64_t held = source.Size() > tableStart ? source.Size() - tableStart : 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, (held + slotSize - 1) / slotSize));
}

void ReadPcTable(const ArchiveSource& source, EntryIndex& index) {
    const std::uint64_t tableStart = layout::TableStart(index.Edition);
    index.EntryCount = WordAt(source, tableStart - layout::kWordSize);
    CheckCount(index.EntryCount);
    const std::uint32_t held = HeldSlots(source, tableStart, layout::kWordSize, index.EntryCount);
    std::vector<std::uint8_t> bytes(std::size_t{held} * 4, 0);
    source.ReadAt(tableStart, bytes.data(), bytes.size());
    index.ExplicitSlots.resize(held);
    for (std::uint32_t i = 0; i < held; ++i)
        index.ExplicitSlots[i] = LoadLittleEndian32(bytes.data() + std::size_t{4} * i);
    index.SizeSlot = SizeSlot(source);
    MarkPresentPcEntries(index);
}

// Each (offset, size) pair lands in slots i and i + 1; the next pair's offset then
// replaces the size, which serves the presence rule alone. A pair the archive does
// not hold leaves the slots' earlier bytes, byte-reversed once more.
void ReadMacTable(const ArchiveSource& source, EntryIndex& index) {
    constexpr std::uint64_t tableStart = std::uint64_t{2} * layout::kWordSize;
    index.EntryCount = SwapBytes32(WordAt(source, layout::kWordSize));
    CheckCount(index.EntryCount);
    // One pair past the held ones settles the slots; from there on all are zero.
    const std::uint32_t held = HeldSlots(source, tableStart, layout::kMacPairSize, index.EntryCount);
    const std::uint32_t explicitPairs = std::min(index.EntryCount, held + 1);

    std::vector<std::uint32_t> slots(std::size_t{explicitPairs} + 1, 0);
    index.ExplicitPresent.assign(explicitPairs, 0);
    std::vector<std::uint8_t> run(kPairsPerRead * 8);
    std::size_t runFirst = 0, runDelivered = 0, runLength = 0;
    for (std::uint32_t i = 0; i < explicitPairs; ++i) {
        if (i >= runFirst + runLength) {
            runFirst = i;
            runLength = std::min<std::size_t>(kPairsPerRead, explicitPairs - i);
            runDelivered = source.ReadAt(tableStart + std::uint64_t{i} * 8, run.data(), runLength * 8);
        }
        std::uint8_t pair[8];
        layout::StoreLittleEndian32(slots[i], pair);
        layout::StoreLittleEndian32(slots[i + 1], pair + 4);
        std::size_t pairStart = (i - runFirst) * 8;
        std::size_t delivered = runDelivered > pairStart ? std::min<std::size_t>(8, runDelivered - pairStart) : 0;
        std::memcpy(pair, run.data() + pairStart, delivered);
        slots[i] = SwapBytes32(LoadLittleEndian32(pair));
        slots[i + 1] = SwapBytes32(LoadLittleEndian32(pair + 4));
        index.ExplicitPresent[i] = slots[i + 1] != 0;
        index.PresentCount += index.ExplicitPresent[i];
    }
    slots.pop_back();  // slot explicitPairs is the size slot or a zero
    index.ExplicitSlots = std::move(slots);
    index.SizeSlot = SizeSlot(source);
}

}  // namespace

bool EntryIndex::IsPresent(std::uint32_t entry) const noexcept {
    if (entry < ExplicitPresent.size()) return ExplicitPresent[entry] != 0;
    // Past the explicit slots every slot is zero: only a demo or PC entry whose next
    // slot is the size slot can be present.
    return entry + 1 == EntryCount && HasEntryHeaders(Edition) && SizeSlot >= layout::kEntryHeaderSize;
}

std::uint32_t EntryIndex::NextPresent(std::uint32_t entry) const noexcept {
    for (; entry < ExplicitPresent.size(); ++entry)
        if (ExplicitPresent[entry]) return entry;
    if (EntryCount > 0 && entry < EntryCount && IsPresent(EntryCount - 1)) return EntryCount - 1;
    return EntryCount;
}

std::uint32_t EntryIndex::PreviousPresent(std::uint32_t entry) const noexcept {
    entry = std::min(entry, EntryCount);
    if (entry == EntryCount && EntryCount > ExplicitPresent.size() && IsPresent(EntryCount - 1)) return EntryCount - 1;
    // Entries past the explicit slots but the last are all absent.
    entry = std::min<std::uint32_t>(entry, static_cast<std::uint32_t>(ExplicitPresent.size()));
    while (entry-- > 0)
        if (ExplicitPresent[entry]) return entry;
    return NoEntry;
}

void MarkPresentPcEntries(EntryIndex& index) {
    const std::uint32_t held = static_cast<std::uint32_t>(index.ExplicitSlots.size());
    index.ExplicitPresent.assign(held, 0);
    index.PresentCount = 0;
    for (std::uint32_t i = 0; i < held; ++i) {
        std::uint32_t offset = index.ExplicitSlots[i];
        bool present = offset != NoEntry && index.Slot(i + 1) - offset >= layout::kEntryHeaderSize;
        index.ExplicitPresent[i] = present;
        index.PresentCount += present;
    }
    if (held < index.EntryCount && index.IsPresent(index.EntryCount - 1)) index.PresentCount += 1;
}

Edition DetectEdition(const ArchiveSource& source) {
    const std::uint32_t word = WordAt(source, 0);
    if (word == layout::kPcRetailId) return Edition::EditionPcRetail;
    if (word == layout::kPcSharewareId) return Edition::EditionPcShareware;
    if (SwapBytes32(word) == layout::kMacSharewareId) return Edition::EditionMacShareware;
    if (SwapBytes32(word) == layout::kMacRetailId) return Edition::EditionMacRetail;
    // No identifier: the first word is a demo archive's entry count.
    return Edition::EditionDemo;
}

EntryIndex ReadEntryIndex(const ArchiveSource& source, Edition edition) {
    EntryIndex index;
    index.Edition = edition;
    if (edition == Edition::EditionMacRetail) return index;
    if (edition == Edition::EditionMacShareware) ReadMacTable(source, index);
    else ReadPcTable(source, index);
    return index;
}

}  // namespace quarrow
