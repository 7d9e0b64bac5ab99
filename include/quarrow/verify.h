// What can be checked of an archive's structure. The format has no checksums, so
// a check can tell that an entry lies inside the archive, that a compressed stream
// ends exactly at its entry's end with exactly the unpacked size, that a stored
// entry holds all its bytes, that entries do not overlap and that a Mac length is
// not negative; never that the bytes themselves are the right ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarrow/archive.h"

namespace quarrow {

class Archive;
struct EntryInfo;

struct EntryProblem {
    std::string Kind;    // "outside", "truncated", "shortfall", "excess", "overruns", "overlaps", "negative-length"
    std::string Detail;  // one sentence for people
};

// Where each present entry's room ends: at the next offset of a present entry above
// its own, or at the archive's end. O(present entries) memory, built in
// O(n log n) from the table alone; each question costs O(log n), also for tables
// in which a great many entries share an offset.
class EntryExtents {
public:
    explicit EntryExtents(const Archive& archive);

    // The end of entry i's room (an offset in the archive).
    std::uint64_t End(std::uint32_t entry) const;
    // A present entry that starts at the same offset as entry i and holds bytes there,
    // or NoEntry.
    std::uint32_t SameStart(std::uint32_t entry) const;
    // The present entry whose room starts at End(i), or NoEntry.
    std::uint32_t Next(std::uint32_t entry) const;
    // The bytes of the archive the entry takes: info.Packed, and for a compressed
    // entry no more than its room, where its stream must end (an absent entry's
    // marker after it may give the format's span no bound).
    std::uint64_t Packed(const EntryInfo& info) const;

    // Another entry that shares bytes with this one: one that starts where it does,
    // or the next one, where a stored or Mac entry's bytes run into it (where a
    // compressed stream ends only decoding tells). Other is NoEntry when there is none.
    struct Overlap {
        std::uint32_t Other = NoEntry;
        bool SameStart = false;
    };
    Overlap OverlapOf(const EntryInfo& entry) const;

private:
    struct Start {
        std::uint64_t Offset;
        std::uint32_t Entry;
        bool HoldsBytes;  // a Mac entry of length 0 holds none at its offset
    };
    std::size_t Find(std::uint32_t entry) const;
    // The first start at or after `at` that holds bytes, or starts_.size().
    std::size_t Holding(std::size_t at) const { return at < starts_.size() ? nextHolding_[at] : starts_.size(); }

    const Archive& archive_;
    std::uint64_t archiveSize_;
    std::vector<Start> starts_;  // present entries by offset, then number
    std::vector<std::size_t> nextHolding_;
};

}  // namespace quarrow
