/*
 * Reads an entry and collects the ways in which its offset, sizes and data disagree. EntryExtents
 * sorts the present entries by offset once, and from that order tells where an entry's room ends
 * and which other entry it overlaps. ReadAndCheck reports what the table alone shows first, then
 * reads the entry; for a compressed one it compares the position that ReadWatched returns with the
 * size the entry claims.
 */
#include "quarrow/verify.h"

#include <algorithm>

#include "archive/layout.h"
#include "decode/decompress.h"
#include "quarrow/entry_reader.h"

namespace quarrow {
namespace {

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Mac entries of length 0 hold nothing, so they share their offset with no one.
bool HoldsBytesAtItsStart(const EntryInfo& info) {
    return info.Method != EntryMethod::Raw || (!info.NegativeLength && info.Size > 0);
}

bool HoldsBytesAtItsStart(const Archive& archive, std::uint32_t entry) {
    return archive.Edition() != Edition::EditionMacShareware || HoldsBytesAtItsStart(archive.Entry(entry));
}

// Where the entry's bytes end; 0 for a compressed one, whose end decoding finds.
std::uint64_t EndOfBytes(const EntryInfo& info) {
    switch (info.Method) {
    case EntryMethod::Stored: return std::uint64_t{info.Offset} + layout::kEntryHeaderSize + info.Size;
    case EntryMethod::Raw: return std::uint64_t{info.Offset} + info.Size;
    default: return 0;
    }
}

}  // namespace

EntryExtents::EntryExtents(const Archive& archive) : archive_(archive), archiveSize_(archive.Size()) {
    for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1))
        starts_.push_back({archive.Slot(i), i, HoldsBytesAtItsStart(archive, i)});
    // Equal offsets are ordered by entry number, which gives each entry one fixed place. Find
    // searches with the same comparison, so the two must change together.
    std::sort(starts_.begin(), starts_.end(), [](const Start& a, const Start& b) {
        return a.Offset != b.Offset ? a.Offset < b.Offset : a.Entry < b.Entry;
    });
    nextHolding_.resize(starts_.size());
    std::size_t next = starts_.size();
    // Filled from the back, so that each place names the first start at or after it that holds
    // bytes, or starts_.size() when there is none. Four starts that hold yes, no, yes, no give 0,
    // 2, 2, 4.
    for (std::size_t k = starts_.size(); k-- > 0;) {
        if (starts_[k].HoldsBytes) next = k;
        nextHolding_[k] = next;
    }
}

// Gives the entry's place in the sorted starts. HoldsBytes takes no part in the order, so its
// value in the key does not matter.
std::size_t EntryExtents::Find(std::uint32_t entry) const {
    Start key{archive_.Slot(entry), entry, false};
    auto at = std::lower_bound(starts_.begin(), starts_.end(), key, [](const Start& a, const Start& b) {
        return a.Offset != b.Offset ? a.Offset < b.Offset : a.Entry < b.Entry;
    });
    return static_cast<std::size_t>(at - starts_.begin());
}

// The room ends where the next entry that holds bytes starts, or at the archive's end when none
// follows. The maximum keeps the end from falling below the entry's own offset: one at 500 in an
// archive of 400 bytes ends at 500.
std::uint64_t EntryExtents::End(std::uint32_t entry) const {
    std::uint32_t next = Next(entry);
    if (next != NoEntry) return archive_.Slot(next);
    return std::max<std::uint64_t>(archive_.Slot(entry), archiveSize_);
}

std::uint32_t EntryExtents::Next(std::uint32_t entry) const {
    const std::uint64_t offset = archive_.Slot(entry);
    // Takes the first start strictly above the offset, so entries that share this start are passed
    // over; one of them would make the room zero. SameStart deals with those.
    auto above = std::upper_bound(starts_.begin(), starts_.end(), offset,
                                  [](std::uint64_t value, const Start& start) { return value < start.Offset; });
    std::size_t at = Holding(static_cast<std::size_t>(above - starts_.begin()));
    return at < starts_.size() ? starts_[at].Entry : NoEntry;
}

std::uint32_t EntryExtents::SameStart(std::uint32_t entry) const {
    const std::size_t self = Find(entry);
    if (self >= starts_.size() || !starts_[self].HoldsBytes) return NoEntry;
    const std::uint64_t offset = starts_[self].Offset;
    auto group = std::lower_bound(starts_.begin(), starts_.end(), offset,
                                  [](const Start& start, std::uint64_t value) { return start.Offset < value; });
    // The first other entry at this offset that holds bytes.
    std::size_t first = Holding(static_cast<std::size_t>(group - starts_.begin()));
    // The first holder in the group may be the entry itself, and then the search goes on behind
    // it. That can land in a later group, which is why the offset is compared before the result
    // counts.
    if (first == self) first = Holding(self + 1);
    return first < starts_.size() && starts_[first].Offset == offset ? starts_[first].Entry : NoEntry;
}

std::uint64_t EntryExtents::Packed(const EntryInfo& info) const {
    // Only an Lz entry is cut to its room here; other methods keep the packed size they came with.
    if (info.Method != EntryMethod::Lz) return info.Packed;
    return std::min(info.Packed, End(info.Number) - info.Offset);
}

EntryExtents::Overlap EntryExtents::OverlapOf(const EntryInfo& info) const {
    if (!HoldsBytesAtItsStart(info)) return {};
    // A shared start has to be asked for first, because Next skips it. For a compressed entry
    // EndOfBytes is 0, so the test after this one cannot hold; ReadAndCheck finds such an overrun
    // by decoding.
    if (std::uint32_t same = SameStart(info.Number); same != NoEntry) return {same, true};
    std::uint32_t next = Next(info.Number);
    if (next != NoEntry && EndOfBytes(info) > archive_.Slot(next)) return {next, false};
    return {};
}

// Returns the problems in the order they are found, and none for an entry that agrees with its
// table. Apart from a negative length, a problem does not stop the read: the sink still gets what
// ReadWatched makes of the entry.
std::vector<EntryProblem> EntryReader::ReadAndCheck(const EntryInfo& info, const EntryExtents& extents,
                                                    ByteSink* sink) {
    std::vector<EntryProblem> problems;
    // Stands in when the caller wants only the check. The entry is read all the same, since the
    // verdict on a compressed stream needs its decoding.
    CountingSink discard;
    ByteSink& to = sink ? *sink : discard;
    const std::uint32_t entry = info.Number;
    const std::uint64_t archiveSize = archive_.Size();
    const std::uint64_t offset = info.Offset;

    auto overlaps = [&] {
        EntryExtents::Overlap overlap = extents.OverlapOf(info);
        if (overlap.Other == NoEntry) return;
        problems.push_back({"overlaps", overlap.SameStart
                                            ? "it starts where entry " + std::to_string(overlap.Other) + " starts"
                                            : "its bytes run into entry " + std::to_string(overlap.Other)});
    };

    if (info.Method == EntryMethod::Raw) {
        if (info.NegativeLength) {
            problems.push_back(
                {"negative-length", "the next entry's offset lies below its own: its length is negative"});
            return problems;
        }
        if (info.Size > 0 && offset >= archiveSize) {
            problems.push_back(
                {"outside", "it starts at offset " + std::to_string(offset) + ", past the archive's end"});
        } else if (info.Truncated) {
            problems.push_back(
                {"truncated", "the archive holds " + Bytes(info.Packed) + " of its " + Bytes(info.Size)});
        }
        // An entry that starts past the end has no archive bytes to share with another.
        if (offset < archiveSize) overlaps();
        ReadWatched(entry, to, std::nullopt, &info);
        return problems;
    }

    // A header that ends exactly at the archive's end still passes.
    if (offset + layout::kEntryHeaderSize > archiveSize) {
        problems.push_back({"outside", "its header lies past the archive's end"});
        ReadWatched(entry, to, std::nullopt, &info);
        return problems;
    }
    overlaps();
    if (info.Method == EntryMethod::Stored) {
        // Packed counts the header of a stored entry too, so it is taken off before the comparison
        // with Size is put into words.
        if (info.Truncated)
            problems.push_back({"truncated", "the archive holds " + Bytes(info.Packed - layout::kEntryHeaderSize) +
                                                 " of its " + Bytes(info.Size)});
        ReadWatched(entry, to, std::nullopt, &info);
        return problems;
    }

    // The entry's own stream runs from after its header to the end of its room.
    const std::uint64_t room = extents.End(entry) - offset - layout::kEntryHeaderSize;
    // A room too large for 32 bits would wrap in the cast, so it is capped first.
    const auto watch = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, 0xFFFFFFFE));
    const std::uint64_t at = ReadWatched(entry, to, watch, &info);
    const bool last = extents.Next(entry) == NoEntry;
    // NotReached is a marker and not a count, so it is tested before the comparisons with Size.
    // For a Size of 100, a stream that gives 80 is truncated if no later entry holds bytes and a
    // shortfall otherwise, 120 is an excess, and exactly 100 adds no problem.
    if (at == DecodeResult::NotReached) {
        problems.push_back({"overruns", "its stream does not end where its room does (" + Bytes(room) + ")"});
    } else if (at < info.Size && last) {
        problems.push_back({"truncated", "its stream gives " + Bytes(at) + " of its " + Bytes(info.Size) +
                                             " before the archive ends"});
    } else if (at < info.Size) {
        problems.push_back({"shortfall", "its stream gives " + Bytes(at) + " of its " + Bytes(info.Size) +
                                             " before entry " + std::to_string(extents.Next(entry)) + " starts"});
    } else if (at > info.Size) {
        problems.push_back({"excess", "its stream gives " + Bytes(at) + ", more than its " + Bytes(info.Size)});
    }
    return problems;
}

}  // namespace quarrow
