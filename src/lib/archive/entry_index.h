// The entry table of an archive's head, as the format reads it.
//
// Slots are kept only as far as the archive holds them: every slot past the end
// reads as zero, so those entries are all absent but for the last one, whose next
// slot is the archive's size. The index therefore costs memory in proportion to
// the archive, however large a count its head claims.
#pragma once

#include <cstdint>
#include <vector>

#include "quarrow/archive.h"

namespace quarrow {

struct Archive::Table {
    quarrow::Edition Edition = quarrow::Edition::EditionDemo;
    std::uint32_t EntryCount = 0;
    // Slots 0 .. ExplicitSlots.size() - 1 as read; later slots below EntryCount are 0.
    std::vector<std::uint32_t> ExplicitSlots;
    // Presence of the entries of the explicit slots.
    std::vector<std::uint8_t> ExplicitPresent;
    std::uint32_t SizeSlot = 0;
    std::uint32_t PresentCount = 0;

    std::uint32_t Slot(std::uint32_t index) const noexcept {
        if (index < ExplicitSlots.size()) return ExplicitSlots[index];
        return index == EntryCount ? SizeSlot : 0;
    }
    bool IsPresent(std::uint32_t entry) const noexcept;
    // A Mac entry runs to the next slot: the difference modulo 2^32, taken as a
    // signed 32-bit number (negative where the next slot lies below its own).
    std::int32_t MacLength(std::uint32_t entry) const noexcept {
        return static_cast<std::int32_t>(Slot(entry + 1) - Slot(entry));
    }
    std::uint32_t NextPresent(std::uint32_t entry) const noexcept;
    // The last present entry before `entry`, or NoEntry.
    std::uint32_t PreviousPresent(std::uint32_t entry) const noexcept;
};

using EntryIndex = Archive::Table;

// The edition by the archive's first word (missing bytes of a short archive read as zero).
Edition DetectEdition(const ArchiveSource& source);

// Reads the table of an archive of a known layout (not Mac retail). Raises
// ERangeError "Range check error" when (count + 1) x 4 bytes would reach 2 GiB.
EntryIndex ReadEntryIndex(const ArchiveSource& source, Edition edition);

// The demo and PC presence rule over explicit slots: not the marker, and at least
// a header's worth (unsigned, modulo 2^32) before the next slot.
void MarkPresentPcEntries(EntryIndex& index);

}  // namespace quarrow
