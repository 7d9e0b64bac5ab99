/*
 * Compresses bytes greedily into groups of a control byte and up to eight items. LzEncode finds
 * earlier matches through hash chains: head holds the newest position for each hash, and previous
 * links every position to the one before it. GroupWriter then turns each choice into a literal or
 * a two-byte copy.
 */
#include "support/lz_encoder.h"

#include <algorithm>

namespace quarrow::testing {
namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kShortestCopy = 3;
constexpr std::size_t kLongestCopy = 18;
constexpr int kChainDepth = 64;
constexpr std::size_t kHashSize = 1 << 15;

std::size_t Hash3(const std::uint8_t* p) {
    // Different triples may share a hash; that costs only time, as candidates are compared byte by
    // byte.
    return ((std::size_t{p[0]} << 10) ^ (std::size_t{p[1]} << 5) ^ p[2]) & (kHashSize - 1);
}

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
        // Low 12 bits hold the ring position, the top four the length less 3: source 5000 and
        // length 18 give 0xF388, written as 88 F3.
        std::size_t word = (source % kWindow) | ((length - kShortestCopy) << 12);
        out_.push_back(static_cast<std::uint8_t>(word));
        out_.push_back(static_cast<std::uint8_t>(word >> 8));
    }

private:
    void Item(bool literal) {
        // Starting at 8 makes the first item open a group. The control byte is kept by index
        // because out_ may reallocate as it grows.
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

}  // namespace

std::vector<std::uint8_t> LzEncode(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    GroupWriter writer(out);
    std::vector<std::int64_t> head(kHashSize, -1);
    std::vector<std::int64_t> previous(data.size(), -1);

    auto insert = [&](std::size_t at) {
        // The last two positions have no three bytes to hash.
        if (at + kShortestCopy > data.size()) return;
        std::size_t hash = Hash3(&data[at]);
        previous[at] = head[hash];
        head[hash] = static_cast<std::int64_t>(at);
    };

    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t bestLength = 0, bestSource = 0;
        std::size_t longest = std::min(kLongestCopy, data.size() - at);
        if (longest >= kShortestCopy) {
            int depth = kChainDepth;
            for (std::int64_t candidate = head[Hash3(&data[at])]; candidate >= 0 && depth-- > 0;
                 candidate = previous[static_cast<std::size_t>(candidate)]) {
                auto source = static_cast<std::size_t>(candidate);
                // Chains run from newest to oldest, so every later candidate would be farther
                // still.
                if (at - source > kWindow) break;
                // The match may run past at into bytes the copy itself produces: five equal bytes
                // become one literal and a copy of 4 from distance 1.
                std::size_t length = 0;
                while (length < longest && data[source + length] == data[at + length]) ++length;
                // Strictly longer, so among equal lengths the nearest source wins.
                if (length > bestLength) {
                    bestLength = length;
                    bestSource = source;
                    if (length == longest) break;
                }
            }
        }
        if (bestLength >= kShortestCopy) {
            writer.Copy(bestSource, bestLength);
            // Positions inside the copy are entered too, so later matches can start there.
            for (std::size_t k = 0; k < bestLength; ++k) insert(at + k);
            at += bestLength;
        } else {
            writer.Literal(data[at]);
            insert(at);
            ++at;
        }
    }
    return out;
}

}  // namespace quarrow::testing
