#include "quarrow/lz_encoder.h"

#include <algorithm>
#include <memory>

#include "archive/layout.h"
#include "pack/match_finders.h"

namespace quarrow {
namespace {

using encoding::Match;
using layout::kShortestCopy;

// Bits an item costs: its control bit and its byte or copy word.
constexpr std::uint32_t kLiteralBits = 9;
constexpr std::uint32_t kCopyBits = 17;
// Optimal parsing works on blocks, so that memory does not grow with the entry.
constexpr std::size_t kParseBlock = 1 << 20;

// Items into a buffer of the worst case's size (every item a literal), eight
// items to a control byte. The buffer is left unfilled, so that only the pages
// the stream reaches are ever touched.
class GroupWriter {
public:
    explicit GroupWriter(std::size_t inputSize)
        : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(inputSize + inputSize / 8 + 1)), next_(buffer_.get()) {
    }

    void Literal(std::uint8_t byte) {
        Item(true);
        *next_++ = byte;
    }
    // A copy from the ring position that input position `source` occupies.
    void Copy(std::size_t source, std::size_t length) {
        Item(false);
        std::size_t word = (source % layout::kRingSize) | ((length - kShortestCopy) << layout::kCopyLengthShift);
        next_[0] = static_cast<std::uint8_t>(word);
        next_[1] = static_cast<std::uint8_t>(word >> 8);
        next_ += 2;
    }
    std::vector<std::uint8_t> Stream() const { return {buffer_.get(), next_}; }

private:
    void Item(bool literal) {
        if (bit_ == 8) {
            control_ = next_++;
            *control_ = 0;
            bit_ = 0;
        }
        if (literal) *control_ |= static_cast<std::uint8_t>(1u << bit_);
        ++bit_;
    }

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t* next_;
    std::uint8_t* control_ = nullptr;
    int bit_ = 8;
};

void EncodeGreedy(std::span<const std::uint8_t> data, GroupWriter& writer) {
    encoding::ChainFinder finder(data);
    std::size_t at = 0;
    while (at < data.size()) {
        Match match = finder.Find(at, data.size());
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
// through the block by literals and copies of any length up to that match. A
// shorter copy from the same source is a match too, so the longest is all the
// parse needs.
void EncodeOptimal(std::span<const std::uint8_t> data, GroupWriter& writer) {
    encoding::TreeFinder finder(data);
    std::vector<Match> matches;
    std::vector<std::uint32_t> cost;
    std::vector<std::uint8_t> step;
    for (std::size_t start = 0; start < data.size(); start += kParseBlock) {
        std::size_t end = std::min(data.size(), start + kParseBlock);
        std::size_t n = end - start;
        matches.assign(n, {});
        for (std::size_t at = start; at < end; ++at) {
            Match match = finder.FindAndInsert(at);
            match.length = std::min(match.length, end - at);  // copies stay within the block
            if (match.length >= kShortestCopy) matches[at - start] = match;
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
    GroupWriter writer(data.size());
    if (level == CompressionLevel::Best) EncodeOptimal(data, writer);
    else EncodeGreedy(data, writer);
    return writer.Stream();
}

}  // namespace quarrow
