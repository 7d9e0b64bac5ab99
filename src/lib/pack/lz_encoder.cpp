#include "quarrow/lz_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "archive/layout.h"
#include "io/unfilled_bytes.h"
#include "pack/match_finders.h"
#include "pack/window_encoder.h"

namespace quarrow {
namespace {

using encoding::InputWindow;
using encoding::kReach;
using encoding::Match;
using layout::kLongestCopy;
using layout::kShortestCopy;

// Bits an item costs: its control bit and its byte or copy word.
constexpr std::uint32_t kLiteralBits = 9;
constexpr std::uint32_t kCopyBits = 17;
// Optimal parsing works on blocks, so that memory does not grow with the entry.
constexpr std::size_t kParseBlock = 1 << 20;
// What the finders read ahead of a position: the longest copy, and a hash key
// eight bytes long at each position inside it.
constexpr std::size_t kLookahead = 64;

// Where the next items go, eight to a control byte. The loops that write many keep
// it in locals, where the bytes they store cannot be taken for its fields.
struct ItemCursor {
    std::uint8_t* next;
    std::uint8_t* control;  // the open group's control byte
    unsigned items;         // in the open group: 8 when none is open
};

inline void PutItem(ItemCursor& cursor, bool literal) {
    if (cursor.items == 8) {
        cursor.control = cursor.next++;
        *cursor.control = 0;
        cursor.items = 0;
    }
    *cursor.control |= static_cast<std::uint8_t>(static_cast<unsigned>(literal) << cursor.items);
    ++cursor.items;
}

inline void PutLiteral(ItemCursor& cursor, std::uint8_t byte) {
    PutItem(cursor, true);
    *cursor.next++ = byte;
}

// A copy from the ring position that input position `source` occupies.
inline void PutCopy(ItemCursor& cursor, std::size_t source, std::size_t length) {
    PutItem(cursor, false);
    const std::size_t word = (source % layout::kRingSize) | ((length - kShortestCopy) << layout::kCopyLengthShift);
    cursor.next[0] = static_cast<std::uint8_t>(word);
    cursor.next[1] = static_cast<std::uint8_t>(word >> 8);
    cursor.next += 2;
}

// Items into a buffer that goes to the sink a chunk at a time (all but a group
// still open, which moves to the front), and a count of what was written, so that
// an encoding that outgrows its limit stops.
class GroupWriter {
public:
    // The most items a cursor is opened for.
    static constexpr std::size_t kMostItems = 32 * std::size_t{1024};

    GroupWriter(ByteSink& out, std::size_t limit)
        : out_(out), limit_(limit), buffer_(UnfilledBytes(kChunk + kRoom)), cursor_{buffer_.get(), nullptr, 8} {}

    // The stream has grown past the limit: the rest is not worth encoding.
    bool Over() const { return Written() > limit_; }
    std::size_t Written() const { return flushed_ + static_cast<std::size_t>(cursor_.next - buffer_.get()); }

    // A cursor with room for kMostItems items, to be closed before the writer is
    // used again.
    ItemCursor Open() {
        if (static_cast<std::size_t>(cursor_.next - buffer_.get()) >= kChunk) Flush();
        return cursor_;
    }
    void Close(const ItemCursor& cursor) { cursor_ = cursor; }

    void Literal(std::uint8_t byte) {
        ItemCursor cursor = Open();
        PutLiteral(cursor, byte);
        Close(cursor);
    }
    void Copy(std::size_t source, std::size_t length) {
        ItemCursor cursor = Open();
        PutCopy(cursor, source, length);
        Close(cursor);
    }
    void Finish() {
        out_.Write(buffer_.get(), static_cast<std::size_t>(cursor_.next - buffer_.get()));
        cursor_.next = buffer_.get();
    }

private:
    void Flush() {
        std::uint8_t* const start = buffer_.get();
        // An open group's control byte is not complete: it stays, with its items.
        std::uint8_t* const keep = cursor_.items < 8 ? cursor_.control : cursor_.next;
        const auto n = static_cast<std::size_t>(keep - start);
        out_.Write(start, n);
        flushed_ += n;
        const auto kept = static_cast<std::size_t>(cursor_.next - keep);
        std::memmove(start, keep, kept);
        cursor_.control = start;
        cursor_.next = start + kept;
    }

    static constexpr std::size_t kChunk = 64 * std::size_t{1024};
    // A literal is a byte and a control bit, a copy two bytes; an open group carried
    // over holds at most a control byte and seven copies.
    static constexpr std::size_t kRoom = 2 * kMostItems + kMostItems / 8 + 2 + 15;

    ByteSink& out_;
    std::size_t limit_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    ItemCursor cursor_;
    std::size_t flushed_ = 0;
};

// The stream in memory.
class VectorSink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override { stream.insert(stream.end(), bytes, bytes + n); }
    std::vector<std::uint8_t> stream;
};

// The match a finder gives at each position, taken as it comes; a run of
// positions at a time, with the window's bytes and the cursor in locals.
template <class Finder>
void EncodeGreedy(InputWindow& data, GroupWriter& writer) {
    constexpr std::size_t kRun = GroupWriter::kMostItems - kLongestCopy;  // the last copy may run past
    auto finder = std::make_unique<Finder>();
    const std::size_t size = data.Size();
    // Positions with a whole key are inserted; the last few are not.
    const std::size_t insertable = size < Finder::kKeyBytes ? 0 : size - Finder::kKeyBytes + 1;
    std::size_t at = 0;
    while (at < size && !writer.Over()) {
        const std::size_t runEnd = std::min(size, at + kRun);
        // The candidates within reach behind, the longest copy and a key ahead.
        data.Hold(at - std::min(at, kReach), runEnd + kLookahead);
        const encoding::HeldBytes bytes = data.Held();
        ItemCursor cursor = writer.Open();
        while (at < runEnd) {
            // Away from the end every copy may be the longest: a constant the
            // comparison unrolls for.
            const Match match = at + kLongestCopy <= size ? finder->FindAndInsert(bytes, at, kLongestCopy)
                                                          : finder->FindAndInsert(bytes, at, size - at);
            if (match.length != 0) {
                PutCopy(cursor, match.source, match.length);
                const std::size_t end = std::min(at + match.length, insertable);
                if constexpr (Finder::kInsertsEveryPosition) {
                    for (std::size_t k = at + 1; k < end; ++k) finder->Insert(bytes, k);
                } else if (end > at + 1) {
                    // The rest of the copy but its last position, the latest that
                    // the next searches can meet, is skipped.
                    finder->Insert(bytes, end - 1);
                }
                at += match.length;
            } else {
                PutLiteral(cursor, *bytes.At(at));
                ++at;
            }
        }
        writer.Close(cursor);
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

std::size_t EncoderWindowBytes(CompressionLevel level) {
    // The greedy levels hold a run and the reach behind it; a window a few runs
    // long stays in the processor's caches and is read a few runs at a time.
    if (level != CompressionLevel::Best) return 8 * GroupWriter::kMostItems + kReach + kLookahead;
    return kParseBlock + kReach + kLookahead;
}

// The encoders' loops are inlined here: aligned to a cache line, their speed does
// not move by a few percent with the size of unrelated code before them.
[[gnu::aligned(64)]] bool EncodeWithin(InputWindow& input, CompressionLevel level, std::size_t limit, ByteSink& out) {
    GroupWriter writer(out, limit);
    switch (level) {
    case CompressionLevel::Fastest: EncodeGreedy<encoding::LatestFinder>(input, writer); break;
    case CompressionLevel::Fast: EncodeGreedy<encoding::ChainFinder>(input, writer); break;
    case CompressionLevel::Best: EncodeOptimal(input, writer); break;
    }
    if (writer.Over()) return false;
    writer.Finish();
    return true;
}

}  // namespace encoding

std::optional<CompressionLevel> CompressionLevelNamed(std::string_view name) {
    if (name == "fastest") return CompressionLevel::Fastest;
    if (name == "fast") return CompressionLevel::Fast;
    if (name == "best") return CompressionLevel::Best;
    return std::nullopt;
}

std::vector<std::uint8_t> LzEncode(std::span<const std::uint8_t> data, CompressionLevel level) {
    InputWindow input(data);
    VectorSink out;
    out.stream.reserve(data.size() / 2);
    encoding::EncodeWithin(input, level, std::numeric_limits<std::size_t>::max(), out);
    return std::move(out.stream);
}

}  // namespace quarrow
