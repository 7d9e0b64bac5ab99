// Where the encoder finds its copies: earlier bytes within the ring's reach that
// match the bytes at a position, up to the longest copy the format holds.
#pragma once

#include <algorithm>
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

// The fast level's finder: hash chains of the positions whose next six bytes
// hash alike, searched to a small depth, and the latest position of each hash of
// four and of three bytes for the short copies that the chains do not hold.
class ChainFinder {
public:
    explicit ChainFinder(const InputWindow& data);

    // A long enough match for `at` ending by `limit`: the longest of the
    // candidates searched, or the first of kEnoughLength bytes or more.
    Match Find(std::size_t at, std::size_t limit) const;
    void Insert(std::size_t at);

private:
    static constexpr std::size_t kChainBytes = 6;
    static constexpr int kDepth = 16;
    static constexpr std::size_t kEnoughLength = 8;
    static constexpr int kChainHashBits = 14;
    static constexpr int kShortHashBits = 12;

    std::size_t ChainHash(std::size_t at) const {
        std::uint64_t key = Load64(data_.At(at)) << (64 - 8 * kChainBytes);
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kChainHashBits));
    }
    std::size_t Hash4(std::size_t at) const { return (Load32(data_.At(at)) * 2654435761u) >> (32 - kShortHashBits); }
    std::size_t Hash3(std::size_t at) const {
        std::uint32_t key =
            std::uint32_t{data_[at]} | std::uint32_t{data_[at + 1]} << 8 | std::uint32_t{data_[at + 2]} << 16;
        return (key * 2654435761u) >> (32 - kShortHashBits);
    }

    const InputWindow& data_;
    std::vector<std::uint32_t> heads_;
    std::vector<std::uint32_t> previous_;  // by position modulo 2 * kReach
    std::vector<std::uint32_t> latest4_;
    std::vector<std::uint32_t> latest3_;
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
