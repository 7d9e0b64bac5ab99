// Where the encoder finds its copies: earlier bytes within the ring's reach that
// match the bytes at a position, up to the longest copy the format holds.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "archive/layout.h"
#include "pack/input_window.h"

namespace quarrow::encoding {

inline constexpr std::size_t kReach = layout::kRingSize;  // a copy's source is at most this far back
inline constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Farther from every position of an entry than the ring reaches, so that a search
// of a table slot never filled stops there: entries are far shorter than 2^28 bytes.
inline constexpr std::uint32_t kNowhere = 0xF0000000;

// A finder's table with no position in it.
template <std::size_t N>
std::array<std::uint32_t, N> EmptyTable() {
    std::array<std::uint32_t, N> table;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled at once
    table.fill(kNowhere);
    return table;
}

struct Match {
    std::size_t length = 0;  // 0: none
    std::size_t source = 0;  // the input position the copy starts at
};

inline std::uint64_t Load64(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline std::uint32_t Load32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// How many bytes a and b have in common, from `from` (known equal before it) up
// to `longest`; both may be read up to `longest`. Eight bytes at a time where the
// machine stores words little-endian.
inline std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t longest) {
    std::size_t n = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 8 <= longest; n += 8) {
            std::uint64_t diff = Load64(a + n) ^ Load64(b + n);
            if (diff != 0) return n + static_cast<std::size_t>(std::countr_zero(diff) >> 3);
        }
        if (n == longest) return n;
        if (longest >= 8) {
            // The last eight bytes, less those already compared.
            std::size_t last = longest - 8;
            std::uint64_t diff = (Load64(a + last) ^ Load64(b + last)) >> (8 * (n - last));
            return diff != 0 ? n + static_cast<std::size_t>(std::countr_zero(diff) >> 3) : longest;
        }
    }
    while (n < longest && a[n] == b[n]) ++n;
    return n;
}

// The fastest level's finder: the latest position whose next four bytes hash
// alike, the one candidate tried. Its table is 32 KiB, at home in the processor's
// nearest cache.
class LatestFinder {
public:
    // The greedy loop inserts only the first and the last position of a copy.
    static constexpr bool kInsertsEveryPosition = false;
    // What a position's key reads: positions nearer the end find no match and are
    // not inserted.
    static constexpr std::size_t kKeyBytes = 4;

    LatestFinder() : latest_(EmptyTable<kSlots>()) {}

    // A match for `at` of at most `longest` bytes (held from `at`), or none; and
    // `at` inserted.
    Match FindAndInsert(HeldBytes bytes, std::size_t at, std::size_t longest) {
        if (longest < kKeyBytes) return {};
        const std::uint8_t* here = bytes.At(at);
        std::uint32_t& slot = latest_[Hash(here)];
        const std::uint32_t candidate = slot;
        slot = static_cast<std::uint32_t>(at);
        if (static_cast<std::uint32_t>(at) - candidate > kReach) return {};
        const std::size_t length = CommonLength(bytes.At(candidate), here, 0, longest);
        if (length < layout::kShortestCopy) return {};
        return {length, candidate};
    }
    void Insert(HeldBytes bytes, std::size_t at) { latest_[Hash(bytes.At(at))] = static_cast<std::uint32_t>(at); }

private:
    static constexpr int kHashBits = 13;
    static constexpr std::size_t kSlots = std::size_t{1} << kHashBits;
    static std::size_t Hash(const std::uint8_t* at) { return (Load32(at) * 2654435761u) >> (32 - kHashBits); }

    std::array<std::uint32_t, kSlots> latest_;
};

// The fast level's finder: hash chains of the positions whose next seven bytes
// hash alike, searched to a small depth, and the latest position of each hash of
// three bytes for the short copies that the chains do not hold. A
// chain's links are kept by position modulo the reach: a link is overwritten
// only once its position is out of reach, where every chain stops.
class ChainFinder {
public:
    static constexpr bool kInsertsEveryPosition = true;
    static constexpr std::size_t kKeyBytes = 8;  // of which the chains' hash takes seven

    ChainFinder()
        : heads_(EmptyTable<kChainSlots>()), previous_(EmptyTable<kReach>()), latest3_(EmptyTable<kShortSlots>()) {}

    // A match for `at` of at most `longest` bytes (held from `at`): the longest
    // of the candidates searched, or the first of kEnoughLength bytes or more; and
    // `at` inserted.
    Match FindAndInsert(HeldBytes bytes, std::size_t at, std::size_t longest) {
        if (longest < kKeyBytes) return {};
        const std::uint8_t* here = bytes.At(at);
        const auto position = static_cast<std::uint32_t>(at);
        const std::size_t hash = ChainHash(here);
        std::uint32_t candidate = heads_[hash];
        previous_[at % kReach] = candidate;
        heads_[hash] = position;
        std::uint32_t& latest = latest3_[Hash3(here)];
        const std::uint32_t shorter = latest;
        latest = position;

        Match best;
        for (int depth = kDepth; depth > 0 && position - candidate <= kReach; --depth) {
            const std::uint8_t* there = bytes.At(candidate);
            // Only a candidate that goes on past the best so far can beat it.
            if (there[best.length] == here[best.length]) {
                const std::size_t length = CommonLength(there, here, 0, longest);
                if (length > best.length) {
                    best = {length, candidate};
                    if (length >= kEnoughLength) return best;
                }
            }
            candidate = previous_[candidate % kReach];
        }
        if (best.length < kChainBytes && position - shorter <= kReach) {
            const std::size_t length = CommonLength(bytes.At(shorter), here, 0, longest);
            if (length > best.length) best = {length, shorter};
        }
        if (best.length < layout::kShortestCopy) return {};
        return best;
    }

    void Insert(HeldBytes bytes, std::size_t at) {
        const std::uint8_t* here = bytes.At(at);
        const auto position = static_cast<std::uint32_t>(at);
        const std::size_t hash = ChainHash(here);
        previous_[at % kReach] = heads_[hash];
        heads_[hash] = position;
        latest3_[Hash3(here)] = position;
    }

private:
    static constexpr std::size_t kChainBytes = 7;
    static constexpr int kDepth = 12;
    static constexpr std::size_t kEnoughLength = 8;
    static constexpr int kChainHashBits = 14;
    static constexpr int kShortHashBits = 12;
    static constexpr std::size_t kChainSlots = std::size_t{1} << kChainHashBits;
    static constexpr std::size_t kShortSlots = std::size_t{1} << kShortHashBits;

    static std::size_t ChainHash(const std::uint8_t* at) {
        const std::uint64_t key = Load64(at) << (64 - 8 * kChainBytes);
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kChainHashBits));
    }
    static std::size_t Hash3(const std::uint8_t* at) {
        return ((Load32(at) & 0xFFFFFF) * 2654435761u) >> (32 - kShortHashBits);
    }

    std::array<std::uint32_t, kChainSlots> heads_;
    std::array<std::uint32_t, kReach> previous_;
    std::array<std::uint32_t, kShortSlots> latest3_;
};

// The best level's finder: for each hash of the first three bytes a binary tree
// of the positions within reach, ordered by their next kLongestCopy bytes. Each
// search walks from the root towards the position's neighbours in that order and
// re-roots the tree at the position; since a tree's nodes are younger than their
// children, the walk stops at the first one out of reach. The match found is the
// longest there is.
class TreeFinder {
public:
    explicit TreeFinder(const InputWindow& data);

    // The longest match for `at` (ending by the data's end), and `at` inserted.
    // Must be called for every position in order.
    Match FindAndInsert(std::size_t at);

private:
    Match Scan(std::size_t at, std::size_t longest) const;

    const InputWindow& data_;
    std::vector<std::uint32_t> roots_;
    std::vector<std::uint32_t> children_;  // two by position modulo 2 * kReach
};

}  // namespace quarrow::encoding
