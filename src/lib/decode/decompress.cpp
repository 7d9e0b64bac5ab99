#include "decode/decompress.h"

#include <algorithm>
#include <cstring>

#include "archive/layout.h"

namespace quarrow {
namespace {

using layout::kLongestCopy;
using layout::kRingSize;
using layout::kUnboundedSpan;
constexpr std::size_t kRingMask = kRingSize - 1;
// Most stream bytes one group takes: a control byte and eight copy words. A group
// whose reads all deliver nothing counts the same.
constexpr std::uint32_t kGroupInput = 17;
constexpr std::size_t kGroupOutput = std::size_t{8} * kLongestCopy;  // most bytes one group produces
constexpr std::uint64_t kStarvedGroupOutput = std::uint64_t{8} * 3;
// With no input left, the output position advances 24 bytes a group and copies of
// three start at every ring position in turn, so after this many groups the ring is
// at the same phase again (3 x 4096 bytes later).
constexpr std::uint64_t kStarvedPeriod = 512;

// The consumed count no decode reaches: nothing is watched.
constexpr std::uint64_t kNoWatch = ~std::uint64_t{0};

constexpr std::size_t kInputCapacity = std::size_t{64} * 1024;
// The output window: the ring's 4096 bytes of history in front of the bytes
// produced since the last flush. Output byte p sits at an index that equals p
// modulo 4096, so a copy from ring position P reads a fixed distance back.
constexpr std::size_t kWindowChunk = std::size_t{256} * 1024;
constexpr std::size_t kCompactAt = kRingSize + kWindowChunk;
constexpr std::size_t kWindowSize = kCompactAt + kGroupOutput + kLongestCopy + 64;

}  // namespace

struct Decoder::Workspace {
    std::uint8_t input[kInputCapacity];
    std::uint8_t window[kWindowSize];
    std::uint8_t snapshot[kRingSize];
};

namespace {

using Workspace = Decoder::Workspace;

// With kPositionsOnly, the stream is followed without making its bytes: where each
// item's output lands, the count of consumed bytes, what of the cells is used are
// all told by the stream alone (a copy's length is in its word, and a word the
// stream does not deliver whole has a length of three), so the sink is told only
// the count and the cells' data byte is left as it came.
template <bool kPositionsOnly>
class EntryDecoder {
public:
    EntryDecoder(ByteSource& source, ByteSink& sink, std::uint32_t span, std::uint32_t unpackedSize, DecodeCells& cells,
                 Workspace& workspace, std::uint64_t watch = kNoWatch)
        : watch_(watch), source_(source), sink_(sink), span_(span), size_(unpackedSize), cells_(cells), ws_(workspace),
          in_(ws_.input), inEnd_(ws_.input), stillWanted_(std::uint64_t{span} + kGroupInput - 1),
          control_(cells.ControlByte), copyWord_(cells.CopyWord) {
        // Ring slots that this entry has not written read as zero.
        if (!kPositionsOnly) std::memset(ws_.window, 0, kRingSize);
    }

    DecodeResult Run() {
        while (KeepDecoding()) {
            if (!kPositionsOnly && windowEnd_ > kCompactAt) Compact();
            if (Available() < kGroupInput && !inputEnded_) Refill();
            // Near the watched count every group goes carefully, whatever input is left.
            if (NearWatch()) {  // NOLINT(bugprone-branch-clone)
                CarefulGroup();
            } else if (Available() >= kGroupInput) {
                FastGroup();
            } else if (Available() > 0 || control_ != 0) {
                CarefulGroup();
            } else {
                Starve();
            }
        }
        if (kPositionsOnly) {
            sink_.Extend(size_);
        } else {
            Flush();
            // The output may have come out short of the unpacked size: zeros make it up.
            std::uint64_t written = std::min<std::uint64_t>(flushed_, size_);
            if (written < size_) sink_.Extend(size_ - written);
        }

        cells_.ControlByte = control_;
        cells_.CopyWord = copyWord_;
        if (!kPositionsOnly && Position() != 0) cells_.DataByte = ws_.window[windowEnd_ - 1];
        return {consumed_, outputUsedIncoming_, !usedIncoming_ && ownCopyWord_ && Position() != 0, outputAtWatch_};
    }

private:
    // The count is compared only after whole groups. Spans of 2 GiB and more are no
    // sound entry's: for them decoding also ends once the unpacked size is reached.
    bool KeepDecoding() const { return consumed_ < span_ && (span_ < kUnboundedSpan || Position() < size_); }

    std::uint64_t Position() const { return windowBase_ + windowEnd_; }
    std::size_t Available() const { return static_cast<std::size_t>(inEnd_ - in_); }

    void Refill() {
        std::size_t kept = Available();
        std::memmove(ws_.input, in_, kept);
        in_ = ws_.input;
        inEnd_ = ws_.input + kept;
        // Never more than the span can consume: the last group starts below it.
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kInputCapacity - kept, stillWanted_));
        std::size_t got = want == 0 ? 0 : source_.Read(ws_.input + kept, want);
        inEnd_ += got;
        stillWanted_ -= got;
        if (got < want || stillWanted_ == 0) inputEnded_ = true;
    }

    void Copy(std::uint32_t word) {
        std::size_t position = word & layout::kCopyPositionMask;
        std::size_t length = (word >> layout::kCopyLengthShift) + layout::kShortestCopy;
        copyWord_ = static_cast<std::uint16_t>(position);
        if (kPositionsOnly) {
            windowEnd_ += length;
            return;
        }
        std::size_t distance = ((windowEnd_ - position - 1) & kRingMask) + 1;
        std::uint8_t* to = ws_.window + windowEnd_;
        const std::uint8_t* from = to - distance;
        if (distance >= length) {
            // The bytes copied were all written before; the over-copy beyond the
            // length lands in space that the next bytes overwrite.
            std::uint8_t staged[kLongestCopy];
            std::memcpy(staged, from, kLongestCopy);
            std::memcpy(to, staged, kLongestCopy);
        } else if (distance == 1) {
            std::memset(to, to[-1], length);
        } else {
            // The copy reads bytes that it writes itself, one at a time.
            for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
        }
        windowEnd_ += length;
    }

    // The next group may reach the watched count: it goes item by item.
    bool NearWatch() const { return watch_ != kNoWatch && consumed_ <= watch_ && consumed_ + kGroupInput > watch_; }
    void NoteWatch() {
        if (consumed_ == watch_ && outputAtWatch_ == DecodeResult::NotReached) outputAtWatch_ = Position();
    }

    // A value the cells brought into this entry is about to be used.
    void UseIncoming() {
        usedIncoming_ = true;
        if (Position() < size_) outputUsedIncoming_ = true;
    }

    void FastGroup() {
        const std::uint8_t* start = in_;
        unsigned control = *in_++;
        if (control != 0xFF) ownCopyWord_ = true;
        if (control == 0xFF) {
            if (!kPositionsOnly) std::memcpy(ws_.window + windowEnd_, in_, 8);
            in_ += 8;
            windowEnd_ += 8;
        } else {
            for (int item = 0; item < 8; ++item, control >>= 1) {
                if (control & 1) {
                    if (!kPositionsOnly) ws_.window[windowEnd_] = *in_;
                    ++windowEnd_;
                    ++in_;
                } else {
                    Copy(std::uint32_t{in_[0]} | std::uint32_t{in_[1]} << 8);
                    in_ += 2;
                }
            }
        }
        control_ = 0;
        consumed_ += static_cast<std::uint32_t>(in_ - start);
    }

    // A group near the end of the input, where reads may deliver nothing and the
    // cells supply what is missing.
    void CarefulGroup() {
        NoteWatch();
        if (in_ < inEnd_) control_ = *in_++;
        consumed_ += 1;
        for (int item = 0; item < 8; ++item, control_ >>= 1) {
            NoteWatch();
            if (control_ & 1) {
                if (in_ == inEnd_ && Position() == 0) UseIncoming();
                if (kPositionsOnly) {
                    if (in_ < inEnd_) ++in_;
                    ++windowEnd_;
                } else {
                    std::uint8_t literal = in_ < inEnd_ ? *in_++ : LastProduced();
                    ws_.window[windowEnd_++] = literal;
                }
                consumed_ += 1;
            } else {
                std::uint32_t word = copyWord_;
                if (inEnd_ - in_ >= 2) {
                    word = std::uint32_t{in_[0]} | std::uint32_t{in_[1]} << 8;
                    in_ += 2;
                } else {
                    if (!ownCopyWord_) UseIncoming();
                    if (in_ < inEnd_) word = (word & 0xFF00) | *in_++;
                }
                ownCopyWord_ = true;
                consumed_ += 2;
                Copy(word);
            }
        }
        NoteWatch();
    }

    std::uint8_t LastProduced() const { return Position() != 0 ? ws_.window[windowEnd_ - 1] : cells_.DataByte; }

    // A group whose every read delivers nothing: eight copies from one ring position.
    void StarvedGroup() {
        if (!ownCopyWord_) UseIncoming();
        ownCopyWord_ = true;
        for (int item = 0; item < 8; ++item) Copy(copyWord_);
        consumed_ += kGroupInput;
    }

    // No input is left. Output below the unpacked size is produced group by group
    // where the sink needs the bytes; beyond it (or for a sink that only counts them:
    // a check, a replay for the cells) only the count and the ring matter, and once
    // the ring repeats itself after a period, whole periods are skipped. A claimed
    // size or span then costs time by the period, not by the byte.
    void Starve() {
        if (kPositionsOnly) return StarvePositions();
        const bool skipBelowSize = !sink_.NeedsTheBytes();
        while (KeepDecoding() && Position() < size_) {
            const std::uint64_t groupsToSize = (size_ - Position()) / kStarvedGroupOutput;
            if (skipBelowSize && groupsToSize > 2 * kStarvedPeriod) {
                StarvedPeriods(std::min(GroupsToSpan(), groupsToSize), true);
                continue;
            }
            if (windowEnd_ > kCompactAt) Compact();
            StarvedGroup();
        }
        if (!KeepDecoding()) return;

        Flush();  // nothing from here on reaches the sink
        while (consumed_ < span_) StarvedPeriods(GroupsToSpan(), false);
    }

    // The same without the bytes: every starved group takes 17 stream bytes and
    // makes 24 output bytes, so the groups up to the size, then up to the span, are counted.
    void StarvePositions() {
        if (KeepDecoding() && Position() < size_) {
            const std::uint64_t toSize = (size_ - Position() + kStarvedGroupOutput - 1) / kStarvedGroupOutput;
            StarvedGroups(std::min(GroupsToSpan(), toSize));
        }
        if (KeepDecoding()) StarvedGroups(GroupsToSpan());
    }

    void StarvedGroups(std::uint64_t groups) {
        if (groups == 0) return;
        StarvedGroup();  // the first tells what of the cells it uses
        consumed_ += static_cast<std::uint32_t>((groups - 1) * kGroupInput);
        windowEnd_ += static_cast<std::size_t>((groups - 1) * kStarvedGroupOutput);
    }

    std::uint64_t GroupsToSpan() const { return (std::uint64_t{span_} - consumed_ + kGroupInput - 1) / kGroupInput; }

    // One period of starved groups (fewer where fewer are left); where the ring is
    // then where it was, as many further whole periods as `groupsLeft` holds are
    // skipped. Below the unpacked size (`counted`) the sink is told their count.
    void StarvedPeriods(std::uint64_t groupsLeft, bool counted) {
        std::uint64_t groups = std::min(groupsLeft, kStarvedPeriod);
        bool mayRepeat = groupsLeft > 2 * kStarvedPeriod;
        if (mayRepeat) std::memcpy(ws_.snapshot, ws_.window + windowEnd_ - kRingSize, kRingSize);
        for (std::uint64_t g = 0; g < groups; ++g) {
            if (windowEnd_ > kCompactAt) Compact();
            StarvedGroup();
        }
        if (!mayRepeat || std::memcmp(ws_.snapshot, ws_.window + windowEnd_ - kRingSize, kRingSize) != 0) return;
        const std::uint64_t periods = (groupsLeft - groups) / kStarvedPeriod;
        const std::uint64_t skipped = periods * kStarvedPeriod * kStarvedGroupOutput;
        consumed_ += static_cast<std::uint32_t>(periods * kStarvedPeriod * kGroupInput);
        if (counted) {
            Flush();
            sink_.Extend(skipped);
            flushed_ += skipped;
        }
        windowBase_ += skipped;
    }

    // Hands the bytes produced since the last flush to the sink, up to the unpacked size.
    void Flush() {
        std::uint64_t end = Position();
        if (flushed_ < size_) {
            auto n = static_cast<std::size_t>(std::min<std::uint64_t>(end, size_) - flushed_);
            if (n > 0) sink_.Write(ws_.window + flushFrom_, n);
        }
        flushed_ = end;
        flushFrom_ = windowEnd_;
    }

    // Keeps the last ring's worth of bytes, moved by a multiple of 4096 so that
    // indexes stay congruent to output positions.
    void Compact() {
        Flush();
        std::size_t shift = (windowEnd_ - kRingSize) & ~kRingMask;
        std::memmove(ws_.window, ws_.window + shift, windowEnd_ - shift);
        windowEnd_ -= shift;
        windowBase_ += shift;
        flushFrom_ = windowEnd_;
    }

    const std::uint64_t watch_;
    std::uint64_t outputAtWatch_ = DecodeResult::NotReached;
    ByteSource& source_;
    ByteSink& sink_;
    const std::uint32_t span_;
    const std::uint32_t size_;
    DecodeCells& cells_;
    Workspace& ws_;

    const std::uint8_t* in_;
    const std::uint8_t* inEnd_;
    std::uint64_t stillWanted_;
    bool inputEnded_ = false;

    std::size_t windowEnd_ = kRingSize;
    std::uint64_t windowBase_ = 0 - std::uint64_t{kRingSize};  // output position = base + index
    std::size_t flushFrom_ = kRingSize;
    std::uint64_t flushed_ = 0;

    std::uint32_t consumed_ = 0;
    std::uint8_t control_;
    std::uint16_t copyWord_;
    // Whether the copy word is this entry's own, and what of the cells was used.
    bool ownCopyWord_ = false;
    bool usedIncoming_ = false;
    bool outputUsedIncoming_ = false;
};

}  // namespace

// The workspace is not value-initialised: every byte is written before it is read.
Decoder::Decoder() : workspace_(new Workspace) {}
Decoder::~Decoder() = default;

DecodeResult Decoder::Decompress(ByteSource& source, ByteSink& sink, std::uint32_t inputSpan,
                                 std::uint32_t unpackedSize, DecodeCells& cells, std::optional<std::uint32_t> watch,
                                 bool positionsOnly) {
    const std::uint64_t watched = watch ? *watch : kNoWatch;
    if (positionsOnly)
        return EntryDecoder<true>(source, sink, inputSpan, unpackedSize, cells, *workspace_, watched).Run();
    return EntryDecoder<false>(source, sink, inputSpan, unpackedSize, cells, *workspace_, watched).Run();
}

std::uint32_t DecompressEntry(ByteSource& source, ByteSink& sink, std::uint32_t inputSpan, std::uint32_t unpackedSize,
                              DecodeCells& cells) {
    Decoder decoder;
    return decoder.Decompress(source, sink, inputSpan, unpackedSize, cells).Consumed;
}

}  // namespace quarrow
