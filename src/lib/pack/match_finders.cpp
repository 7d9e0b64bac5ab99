#include "pack/match_finders.h"

namespace quarrow::encoding {
namespace {

constexpr std::size_t kSlots = 2 * kReach;  // every position within reach keeps its links
using layout::kLongestCopy;
using layout::kShortestCopy;

}  // namespace

ChainFinder::ChainFinder(const InputWindow& data)
    : data_(data), heads_(std::size_t{1} << kChainHashBits, kNone), previous_(kSlots, kNone),
      latest4_(std::size_t{1} << kShortHashBits, kNone), latest3_(std::size_t{1} << kShortHashBits, kNone) {}

Match ChainFinder::Find(std::size_t at, std::size_t limit) const {
    Match best;
    const std::size_t longest = std::min(kLongestCopy, limit - at);
    if (longest < kShortestCopy) return best;
    const std::uint8_t* here = data_.At(at);
    if (at + 8 <= data_.Size()) {
        int depth = kDepth;
        for (std::uint32_t candidate = heads_[ChainHash(at)]; candidate != kNone && depth-- > 0;
             candidate = previous_[candidate % kSlots]) {
            if (at - candidate > kReach) break;
            const std::uint8_t* there = data_.At(candidate);
            // Only a candidate that goes on past the best so far can beat it.
            if (there[best.length] != here[best.length]) continue;
            std::size_t length = CommonLength(there, here, 0, longest);
            if (length > best.length) {
                best = {length, candidate};
                if (length >= std::min(longest, kEnoughLength)) return best;
            }
        }
    }
    if (best.length < kChainBytes) {
        std::uint32_t shorter[] = {at + 4 <= data_.Size() ? latest4_[Hash4(at)] : kNone, latest3_[Hash3(at)]};
        for (std::uint32_t candidate : shorter) {
            if (candidate == kNone || at - candidate > kReach) continue;
            std::size_t length = CommonLength(data_.At(candidate), here, 0, longest);
            if (length > best.length) best = {length, candidate};
        }
    }
    if (best.length < kShortestCopy) return {};
    return best;
}

void ChainFinder::Insert(std::size_t at) {
    if (at + kShortestCopy > data_.Size()) return;
    const auto position = static_cast<std::uint32_t>(at);
    latest3_[Hash3(at)] = position;
    if (at + 4 > data_.Size()) return;
    latest4_[Hash4(at)] = position;
    // The last few positions have too few bytes for a chain's key: their copies
    // are shorter than it anyway.
    if (at + 8 > data_.Size()) return;
    std::size_t hash = ChainHash(at);
    previous_[at % kSlots] = heads_[hash];
    heads_[hash] = position;
}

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
