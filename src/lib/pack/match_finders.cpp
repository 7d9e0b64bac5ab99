#include "pack/match_finders.h"

namespace quarrow::encoding {
namespace {

constexpr std::size_t kSlots = 2 * kReach;  // every position within reach keeps its links
using layout::kLongestCopy;
using layout::kShortestCopy;

}  // namespace

TreeFinder::TreeFinder(const InputWindow& data)
    : data_(data), roots_(std::size_t{1} << 16, kNone), children_(2 * kSlots, kNone) {}

Match TreeFinder::FindAndInsert(std::size_t at) {
    const std::size_t longest = std::min(kLongestCopy, data_.Size() - at);
    // Keys are kLongestCopy bytes long: the last positions stay out of the trees.
    if (longest < kLongestCopy) return Scan(at, longest);
    const std::uint8_t* here = data_.At(at);
    const std::uint32_t key = std::uint32_t{here[0]} | std::uint32_t{here[1]} << 8 | std::uint32_t{here[2]} << 16;
    const std::size_t root = (key * 2654435761u) >> 16;
    std::uint32_t candidate = roots_[root];
    roots_[root] = static_cast<std::uint32_t>(at);
    // The new root's two subtrees: positions ordered before it, and after it.
    std::uint32_t* before = &children_[2 * (at % kSlots)];
    std::uint32_t* after = before + 1;
    std::size_t beforeLength = 0, afterLength = 0;  // what every node left in each subtree shares with `at`
    Match best;
    while (candidate != kNone && at - candidate <= kReach) {
        const std::uint8_t* there = data_.At(candidate);
        std::uint32_t* links = &children_[2 * (candidate % kSlots)];
        std::size_t length = CommonLength(there, here, std::min(beforeLength, afterLength), longest);
        if (length > best.length) {
            best = {length, candidate};
            if (length == longest) {
                // An equal key: the new position takes the old one's place and subtrees.
                *before = links[0];
                *after = links[1];
                return best;
            }
        }
        if (there[length] < here[length]) {
            *before = candidate;
            before = &links[1];
            candidate = *before;
            beforeLength = length;
        } else {
            *after = candidate;
            after = &links[0];
            candidate = *after;
            afterLength = length;
        }
    }
    *before = kNone;
    *after = kNone;
    if (best.length < kShortestCopy) return {};
    return best;
}

// Fewer than kLongestCopy bytes left: every position within reach.
Match TreeFinder::Scan(std::size_t at, std::size_t longest) const {
    Match best;
    if (longest < kShortestCopy) return best;
    for (std::size_t candidate = at > kReach ? at - kReach : 0; candidate < at; ++candidate) {
        std::size_t length = CommonLength(data_.At(candidate), data_.At(at), 0, longest);
        if (length > best.length) best = {length, candidate};
    }
    if (best.length < kShortestCopy) return {};
    return best;
}

}  // namespace quarrow::encoding
