#include "quarrow/lz_encoder.h"

#include <algorithm>

#include "archive/layout.h"

namespace quarrow {
namespace {

constexpr std::size_t kWindow = layout::kRingSize;
using layout::kLongestCopy;
using layout::kShortestCopy;
constexpr std::size_t kHashBits = 15;
constexpr std::size_t kChainSlots = 2 * kWindow;  // every position within the window keeps its link
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::size_t kGoodLength = 10;
// Bits an item costs: its control bit and its byte or copy word.
constexpr std::uint32_t kLiteralBits = 9;
constexpr std::uint32_t kCopyBits = 17;
// Optimal parsing works on blocks, so that memory does not grow with the entry.
constexpr std::size_t kParseBlock = 1 << 20;

class GroupWriter {
public:
    explicit GroupWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Literal(std::uint8_t byte) {
        Item(true);
        out_.push_back(byte);
    }
    // A copy from the ring position that output position `source` occupies.
    void Copy(std::size_t source, std::size_t length) {
        Item(false);
        std::size_t word = (source % kWindow) | ((length - kShortestCopy) << layout::kCopyLengthShift);
        out_.push_back(static_cast<std::uint8_t>(word));
        out_.push_back(static_cast<std::uint8_t>(word >> 8));
    }

private:
    void Item(bool literal) {
        if (bit_ == 8) {
            control_ = out_.size();
            out_.push_back(0);
            bit_ = 0;
        }
        if (literal) out_[control_] |= static_cast<std::uint8_t>(1u << bit_);
        ++bit_;
    }

    std::vector<std::uint8_t>& out_;
    std::size_t control_ = 0;
    int bit_ = 8;
};

// Hash chains over the last window of positions.
class MatchFinder {
public:
    MatchFinder(std::span<const std::uint8_t> data, int depth)
        : data_(data), depth_(depth), head_(std::size_t{1} << kHashBits, kNone), previous_(kChainSlots, kNone) {}

    struct Match {
        std::size_t length = 0;
        std::size_t source = 0;
    };

    // The longest match for `at` that ends by `limit`, among the candidates the depth allows.
    Match Longest(std::size_t at, std::size_t limit) const {
        Match best;
        std::size_t longest = std::min(kLongestCopy, limit - at);
        if (longest < kShortestCopy) return best;
        int depth = depth_;
        bool shortened = false;
        for (std::uint32_t candidate = head_[Hash(at)]; candidate != kNone && depth-- > 0;
             candidate = previous_[candidate % kChainSlots]) {
            if (candidate >= at || at - candidate > kWindow) break;
            std::size_t length = 0;
            while (length < longest && data_[candidate + length] == data_[at + length]) ++length;
            if (length > best.length) {
                best = {length, candidate};
                if (length == longest) break;
                // A long match rarely gets much longer: search less deep for it.
                if (length >= kGoodLength && !shortened) {
                    depth /= 4;
                    shortened = true;
                }
            }
        }
        return best;
    }

    void Insert(std::size_t at) {
        if (at + kShortestCopy > data_.size()) return;
        std::size_t hash = Hash(at);
        previous_[at % kChainSlots] = head_[hash];
        head_[hash] = static_cast<std::uint32_t>(at);
    }

private:
    std::size_t Hash(std::size_t at) const {
        std::uint32_t v = std::uint32_t{data_[at]} | std::uint32_t{data_[at + 1]} << 8 | std::uint32_t{data_[at + 2]} << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    std::span<const std::uint8_t> data_;
    int depth_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> previous_;
};

void EncodeGreedy(std::span<const std::uint8_t> data, GroupWriter& writer) {
    MatchFinder finder(data, 32);
    std::size_t at = 0;
    while (at < data.size()) {
        auto match = finder.Longest(at, data.size());
        if (match.length >= kShortestCopy) {
            writer.Copy(match.source, match.length);
            for (std::size_t k = 0; k < match.length; ++k) finder.Insert(at + k);
            at += match.length;
        } else {
            writer.Literal(data[at]);
            finder.Insert(at);
            ++at;
        }
    }
}

// For each block: the longest match at every position, then the cheapest way
// through the block by literals and copies of any length up to that match.
void EncodeOptimal(std::span<const std::uint8_t> data, GroupWriter& writer) {
    MatchFinder finder(data, 512);
    std::vector<MatchFinder::Match> matches;
    std::vector<std::uint32_t> cost;
    std::vector<std::uint8_t> step;
    for (std::size_t start = 0; start < data.size(); start += kParseBlock) {
        std::size_t end = std::min(data.size(), start + kParseBlock);
        std::size_t n = end - start;
        matches.assign(n, {});
        for (std::size_t at = start; at < end; ++at) {
            matches[at - start] = finder.Longest(at, end);
            finder.Insert(at);
        }
        cost.assign(n + 1, 0);
        step.assign(n, 1);
        for (std::size_t i = n; i-- > 0;) {
            cost[i] = cost[i + 1] + kLiteralBits;
            for (std::size_t length = kShortestCopy; length <= matches[i].length; ++length) {
                std::uint32_t viaCopy = cost[i + length] + kCopyBits;
                if (viaCopy < cost[i]) {
                    cost[i] = viaCopy;
                    step[i] = static_cast<std::uint8_t>(length);
                }
            }
        }
        for (std::size_t i = 0; i < n;) {
            if (step[i] == 1) {
                writer.Literal(data[start + i]);
                ++i;
            } else {
                writer.Copy(matches[i].source, step[i]);
                i += step[i];
            }
        }
    }
}

}  // namespace

std::vector<std::uint8_t> LzEncode(std::span<const std::uint8_t> data, CompressionLevel level) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 2 + 16);
    GroupWriter writer(out);
    if (level == CompressionLevel::Best) EncodeOptimal(data, writer);
    else EncodeGreedy(data, writer);
    return out;
}

}  // namespace quarrow
