#include "quarrow/lz_encoder.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "archive/layout.h"
#include "pack/match_finders.h"
#include "pack/window_encoder.h"

namespace quarrow {
namespace {

using encoding::InputWindow;
using encoding::kReach;
using encoding::Match;
using layout::kShortestCopy;

// Bits an item costs: its control bit and its byte or copy word.
constexpr std::uint32_t kLiteralBits = 9;
constexpr std::uint32_t kCopyBits = 17;
// Optimal parsing works on blocks, so that memory does not grow with the entry.
constexpr std::size_t kParseBlock = 1 << 20;
// What the finders read ahead of a position: the longest copy, and a hash key
// eight bytes long at each position inside it.
constexpr std::size_t kLookahead = 64;

// Items, eight to a control byte, into a buffer that goes to the sink a chunk at
// a time (always at a group's start, when the group before is complete), and a
// count of what was written, so that an encoding that outgrows its limit stops.
class GroupWriter {
public:
    GroupWriter(ByteSink& out, std::size_t limit)
        : out_(out), limit_(limit), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kChunk + kGroupBytes)),
          next_(buffer_.get()) {}

    // The stream has grown past the limit: the rest is not worth encoding.
    bool Over() const { return Written() > limit_; }
    std::size_t Written() const { return flushed_ + static_cast<std::size_t>(next_ - buffer_.get()); }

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
    void Finish() { Flush(); }

private:
    void Item(bool literal) {
        if (bit_ == 8) {
            if (static_cast<std::size_t>(next_ - buffer_.get()) >= kChunk) Flush();
            control_ = next_++;
            *control_ = 0;
            bit_ = 0;
        }
        if (literal) *control_ |= static_cast<std::uint8_t>(1u << bit_);
        ++bit_;
    }
    void Flush() {
        const auto n = static_cast<std::size_t>(next_ - buffer_.get());
        out_.Write(buffer_.get(), n);
        flushed_ += n;
        next_ = buffer_.get();
    }

    static constexpr std::size_t kChunk = 64 * std::size_t{1024};
    static constexpr std::size_t kGroupBytes = 1 + 8 * 2;  // a control byte and eight copies

    ByteSink& out_;
    std::size_t limit_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t* next_;
    std::size_t flushed_ = 0;
    std::uint8_t* control_ = nullptr;
    int bit_ = 8;
};

// The stream in memory.
class VectorSink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override { stream.insert(stream.end(), bytes, bytes + n); }
    std::vector<std::uint8_t> stream;
};

void EncodeGreedy(InputWindow& data, GroupWriter& writer) {
    encoding::ChainFinder finder(data);
    std::size_t at = 0;
    while (at < data.Size() && !writer.Over()) {
        // The candidates within reach behind, the longest copy and a hash key ahead.
        data.Hold(at - std::min(at, kReach), at + kLookahead);
        Match match = finder.Find(at, data.Size());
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
void EncodeOptimal(InputWindow& data, GroupWriter& writer) {
    encoding::TreeFinder finder(data);
    std::vector<Match> matches;
    std::vector<std::uint32_t> cost;
    std::vector<std::uint8_t> step;
    for (std::size_t start = 0; start < data.Size() && !writer.Over(); start += kParseBlock) {
        std::size_t end = std::min(data.Size(), start + kParseBlock);
        data.Hold(start - std::min(start, kReach), end + kLookahead);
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
        for (std::size_t i = 0; i < n && !writer.Over();) {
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

namespace encoding {

std::size_t EncoderWindowBytes() { return kParseBlock + kReach + kLookahead; }

bool EncodeWithin(InputWindow& input, CompressionLevel level, std::size_t limit, ByteSink& out) {
    GroupWriter writer(out, limit);
    if (level == CompressionLevel::Best) EncodeOptimal(input, writer);
    else EncodeGreedy(input, writer);
    if (writer.Over()) return false;
    writer.Finish();
    return true;
}

}  // namespace encoding

std::vector<std::uint8_t> LzEncode(std::span<const std::uint8_t> data, CompressionLevel level) {
    InputWindow input(data);
    VectorSink out;
    out.stream.reserve(data.size() / 2);
    encoding::EncodeWithin(input, level, std::numeric_limits<std::size_t>::max(), out);
    return std::move(out.stream);
}

}  // namespace quarrow
