// The entry decoder: the format's worked cases, and the decoder against the plain
// reference on many random and crafted streams.
#include "decode/decompress.h"

#include <random>

#include <gtest/gtest.h>

#include "archive/entry_header.h"
#include "quarrow/lz_encoder.h"
#include "support/memory_streams.h"
#include "support/reference_decoder.h"
#include "support/sample_data.h"

namespace quarrow {
namespace {

using testing::MemorySink;
using testing::MemorySource;
using testing::ReferenceDecompress;
using Bytes = std::vector<std::uint8_t>;

// What one run leaves behind: the bytes written, the input bytes counted against the span, and the
// cells as the decoder left them.
struct Decoded {
    Bytes output;
    std::uint32_t consumed;
    DecodeCells cells;
};

// Takes the cells by value: DecompressEntry updates the local copy, which is handed back in the
// result, so the caller's own cells stay as they were and can still serve as the starting state
// for a comparison.
Decoded Decode(const Bytes& input, std::uint32_t span, std::uint32_t size, DecodeCells cells = {}) {
    MemorySource source(input);
    MemorySink sink;
    std::uint32_t consumed = DecompressEntry(source, sink, span, size, cells);
    return {sink.Bytes(), consumed, cells};
}

bool SameCells(const DecodeCells& a, const DecodeCells& b) {
    return a.ControlByte == b.ControlByte && a.DataByte == b.DataByte && a.CopyWord == b.CopyWord;
}

// Runs both decoders from the same cells and compares everything they leave.
void ExpectSameAsReference(const Bytes& input, std::uint32_t span, std::uint32_t size, DecodeCells cells,
                           const std::string& context) {
    // The reference decoder changes the cells it is given, so it gets its own copy and both runs
    // start from equal state.
    DecodeCells referenceCells = cells;
    auto expected = ReferenceDecompress(input, span, size, referenceCells);
    auto actual = Decode(input, span, size, cells);
    // A failed ASSERT returns from this helper only. Callers that loop therefore check
    // HasFatalFailure to stop at the first round that differs.
    ASSERT_EQ(actual.output, expected.output) << context;
    ASSERT_EQ(actual.consumed, expected.consumed) << context;
    ASSERT_TRUE(SameCells(actual.cells, referenceCells))
        << context << " cells " << int(actual.cells.ControlByte) << "/" << int(actual.cells.DataByte) << "/"
        << actual.cells.CopyWord << " expected " << int(referenceCells.ControlByte) << "/"
        << int(referenceCells.DataByte) << "/" << referenceCells.CopyWord;
}

// Bit 29 is the compressed flag and the 29 bits below it are the size; bits 30 and 31 are ignored.
// 0xDFFFFFFF has every bit set except bit 29, so it reads as uncompressed with the largest size,
// 0x1FFFFFFF.
TEST(EntryHeader, SizeFlagAndIgnoredBits) {
    auto header = ParseEntryHeader(0x20000009);
    EXPECT_EQ(header.unpackedSize, 9u);
    EXPECT_TRUE(header.compressed);
    auto withHighBits = ParseEntryHeader(0xE0000009);
    EXPECT_EQ(withHighBits.unpackedSize, 9u);
    EXPECT_TRUE(withHighBits.compressed);
    EXPECT_FALSE(ParseEntryHeader(0xDFFFFFFF).compressed);
    EXPECT_EQ(ParseEntryHeader(0xDFFFFFFF).unpackedSize, 0x1FFFFFFFu);
}

// Control byte 0x07 marks three literals, then copies. The word 0x3000 means ring position 0 and
// length 3 + 3 = 6, which completes the nine bytes.
TEST(Decompress, WorkedExample) {
    // The stream after the header 09 00 00 20; the span counts the header too.
    auto decoded = Decode({0x07, 0x61, 0x62, 0x63, 0x00, 0x30}, 10, 9);
    EXPECT_EQ(decoded.output, (Bytes{0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63}));
    // The span is checked between groups, so the group that was begun is finished: 1 control byte,
    // 3 literals and 5 copy words of 2 bytes make 14, past the span of 10. The count goes on
    // although the input holds only 6 bytes.
    EXPECT_EQ(decoded.consumed, 14u);
}

// The two limits are independent: the span governs how much is decoded, and the size governs how
// much is written. With span 0 the output is still filled to its five bytes with zeros, and the
// cells come back unchanged.
TEST(Decompress, SpanZeroReadsNothingAndSizeZeroWritesNothing) {
    DecodeCells cells{0, 0x55, 0x123};
    auto decoded = Decode({0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 5, cells);
    EXPECT_EQ(decoded.output, Bytes(5, 0));
    EXPECT_EQ(decoded.consumed, 0u);
    EXPECT_TRUE(SameCells(decoded.cells, cells));

    // Control byte 0xFF makes all eight items literals, so the last one, 8, must be left in
    // DataByte even though no output was wanted.
    decoded = Decode({0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 9, 0);
    EXPECT_TRUE(decoded.output.empty());
    EXPECT_EQ(decoded.cells.DataByte, 8u) << "bytes past the size are still produced";
}

// The copy's source overlaps its own output, so each byte must be in the ring before the next one
// is read. Fetching all 18 bytes up front would give one 'z' followed by zeros.
TEST(Decompress, CopyOneBelowTheWritePositionRepeatsThePreviousByte) {
    // Literal 'z' at position 0, then a copy from ring position 0 of length 15 + 3.
    auto decoded = Decode({0x01, 'z', 0x00, 0xF0}, 5, 19);
    EXPECT_EQ(decoded.output, Bytes(19, 'z'));
}

// The word 0x2064 asks for 2 + 3 = 5 bytes from ring position 0x064, where nothing has been
// written yet, so the ring has to start out zeroed.
TEST(Decompress, FirstItemCopyGivesZeros) {
    auto decoded = Decode({0x00, 0x64, 0x20, 0xFF}, 4, 5);
    EXPECT_EQ(decoded.output, Bytes(5, 0));
}

TEST(Decompress, RingWrapsWithTheOutputPosition) {
    std::mt19937 random(7);
    Bytes data(5000);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    Bytes stream;
    // Groups of eight literals: 5000 is a multiple of 8, so the last insert ends exactly at the
    // end of the data.
    for (std::size_t i = 0; i < data.size(); i += 8) {
        stream.push_back(0xFF);
        stream.insert(stream.end(), data.begin() + i, data.begin() + i + 8);
    }
    stream.insert(stream.end(), {0x00, 0x00, 0x00});  // a copy from ring position 0, length 3
    // The 625 literal groups take 5625 bytes and the span is 5627, so one more group is started.
    // The size of 5003 cuts its output after the first copy.
    auto decoded = Decode(stream, static_cast<std::uint32_t>(stream.size() - 1), 5003);
    ASSERT_EQ(decoded.output.size(), 5003u);
    // Output position 4096 wrapped round to ring position 0 and overwrote the first byte there, so
    // the copy must deliver bytes 4096 to 4098 and not bytes 0 to 2.
    EXPECT_EQ(Bytes(decoded.output.begin() + 5000, decoded.output.end()),
              Bytes(data.begin() + 4096, data.begin() + 4099));
}

TEST(Decompress, RoundTripsTheEncoder) {
    std::mt19937 random(11);
    // Edge shapes first: empty input, a single byte, and long runs of one value, both zero and
    // non-zero.
    std::vector<Bytes> inputs = {{}, Bytes(1, 'a'), Bytes(10000, 0), Bytes(7777, 'x')};
    std::string text;
    while (text.size() < 50000) text += "the quick brown fox " + std::to_string(random() % 1000) + " jumps\n";
    inputs.emplace_back(text.begin(), text.end());
    Bytes noise(20000);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    inputs.push_back(noise);
    Bytes runs;
    while (runs.size() < 30000) runs.insert(runs.end(), random() % 300, static_cast<std::uint8_t>(random() % 4));
    inputs.push_back(runs);

    for (auto level : {CompressionLevel::Fast, CompressionLevel::Best}) {
        for (const auto& data : inputs) {
            Bytes stream = LzEncode(data, level);
            // Whatever follows the stream in the archive must not change the entry.
            Bytes archiveTail = stream;
            archiveTail.insert(archiveTail.end(), {0x12, 0x34, 0x56, 0x78, 0x9A});
            // The span also counts the four header bytes, which the stream does not contain, so
            // decoding may run on past the stream's end. The size is what keeps those extra bytes
            // out of the output.
            auto span = static_cast<std::uint32_t>(stream.size() + 4);
            auto size = static_cast<std::uint32_t>(data.size());
            EXPECT_EQ(Decode(archiveTail, span, size).output, data) << data.size();
            // Without the tail the same overrun meets the end of the input instead, and the result
            // must still be equal.
            EXPECT_EQ(Decode(stream, span, size).output, data) << data.size();
        }
    }
}

TEST(Encoder, BestLevelCompressesTextAtLeastAsWellAsGreedy) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        Bytes text = testing::TextLikeData(200000, seed);
        Bytes runs = testing::RunData(100000, seed);
        EXPECT_LE(LzEncode(text, CompressionLevel::Best).size(), LzEncode(text, CompressionLevel::Fast).size());
        EXPECT_LE(LzEncode(runs, CompressionLevel::Best).size(), LzEncode(runs, CompressionLevel::Fast).size());
        // Incompressible bytes cost at most one control bit in eight more.
        Bytes noise = testing::NoiseData(80000, seed);
        // 80000 literals need 80000 / 8 = 10000 control bytes, which gives the bound of 90000.
        EXPECT_LE(LzEncode(noise, CompressionLevel::Best).size(), 90000u);
    }
}

// Streams of random shapes: random bytes, literal-heavy, copy-heavy with positions
// near the write position, cut anywhere, spans short of, at and past the input.
Bytes RandomStream(std::mt19937& random) {
    Bytes stream;
    std::size_t length = random() % 400;
    // Shape 0 mixes literals and copies evenly. Shape 1 ORs two random bytes, so about three bits
    // in four mean a literal; shapes 2 and 3 AND them, so about three in four mean a copy. Shape 3
    // also draws its literals from just three values.
    int shape = static_cast<int>(random() % 4);
    std::size_t produced = 0;
    while (stream.size() < length) {
        std::uint8_t control = shape == 0   ? static_cast<std::uint8_t>(random())
                               : shape == 1 ? static_cast<std::uint8_t>(random() | random())
                                            : static_cast<std::uint8_t>(random() & random());
        stream.push_back(control);
        for (int item = 0; item < 8; ++item) {
            // Items are taken from the lowest control bit upwards, and a set bit means a literal.
            // The shift binds tighter than the &, so this tests one bit.
            if (control >> item & 1) {
                stream.push_back(static_cast<std::uint8_t>(random() % (shape == 3 ? 3 : 256)));
                produced += 1;
            } else {
                std::uint32_t length3 = random() % 16;
                // For shapes 2 and 3 the source lies 1 to 20 bytes behind the write position,
                // which makes overlapping copies common. Before enough output exists the unsigned
                // subtraction wraps, and the mask turns it into a ring position near the top: 0 -
                // 1 becomes 0xFFF.
                std::uint32_t position =
                    shape >= 2 ? static_cast<std::uint32_t>(produced - 1 - random() % 20) & 0xFFF : random() & 0xFFF;
                // The low 12 bits hold the ring position and the top 4 the length less 3, stored
                // low byte first. Position 0x064 with length 5 gives 0x2064, written as 64 20.
                std::uint32_t word = position | length3 << 12;
                stream.push_back(static_cast<std::uint8_t>(word));
                stream.push_back(static_cast<std::uint8_t>(word >> 8));
                // Must follow the real output length, since the near copies above are placed
                // relative to it.
                produced += length3 + 3;
            }
        }
    }
    stream.resize(length);  // ends mid-group or mid-copy-word as it happens
    return stream;
}

TEST(DecompressDifferential, RandomStreams) {
    // A fixed seed replays the same rounds on every run, so the round number in a failure message
    // is enough to find the stream again.
    std::mt19937 random(20261216);
    for (int round = 0; round < 40000; ++round) {
        Bytes stream = RandomStream(random);
        std::uint32_t span;
        switch (random() % 4) {
        // From 0 to 7 bytes past the stream. The +8 also keeps the divisor above zero when the
        // stream is empty.
        case 0: span = static_cast<std::uint32_t>(random() % (stream.size() + 8)); break;
        case 1: span = static_cast<std::uint32_t>(stream.size() + 4); break;
        case 2: span = static_cast<std::uint32_t>(stream.size() + random() % 3000); break;
        default: span = static_cast<std::uint32_t>(random() % 40000); break;
        }
        // Half the sizes are small and tend to cut the output short; the others are often larger
        // than what the stream yields.
        std::uint32_t size =
            random() % 2 ? static_cast<std::uint32_t>(random() % 4000) : static_cast<std::uint32_t>(random() % 100000);
        DecodeCells cells{};
        // A third of the rounds start from used cells, as an entry does when another was decoded
        // before it.
        if (random() % 3 == 0) {
            cells.DataByte = static_cast<std::uint8_t>(random());
            cells.CopyWord = static_cast<std::uint16_t>(random() & 0xFFF);
        }
        ExpectSameAsReference(stream, span, size, cells, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(DecompressDifferential, LongSpansPastTheEndOfTheInput) {
    // Long enough for whole periods of starved groups to be skipped.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        Bytes stream = RandomStream(random);
        // One period is 512 groups of 17 bytes, 8704 in all, so each span reaches at least two
        // whole periods beyond the input. A starved group yields 8 copies of 3 bytes, and 512 * 24
        // = 12288 is three times the ring size, which brings the write position back to where it
        // was.
        auto span = static_cast<std::uint32_t>(stream.size() + 17 * 512 * 2 + random() % 400000);
        // The large sizes let the output itself extend over the repeating part, where its bytes
        // must be right; with the small ones it is mainly the final cells that matter.
        std::uint32_t size = random() % 3 == 0 ? static_cast<std::uint32_t>(random() % 600000) : random() % 3000;
        DecodeCells cells{0, static_cast<std::uint8_t>(random()), static_cast<std::uint16_t>(random() & 0xFFF)};
        ExpectSameAsReference(stream, span, size, cells, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(DecompressDifferential, TheLongestSoundSpanMatchesACongruentShorterOne) {
    // Past the end of the input the ring repeats every 512 groups of 17 bytes, so a
    // span shorter by whole periods must leave the same cells; the shorter one is
    // still cheap for the reference.
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        Bytes archive(1024);
        for (auto& byte : archive) byte = static_cast<std::uint8_t>(random());
        // The largest span below 2 GiB, from where on the different stopping rule tested further
        // down applies.
        const std::uint32_t longSpan = 0x7FFFFFFF;
        const std::uint32_t period = 512 * 17;
        // Takes off as many whole periods as leave at least 200000: (0x7FFFFFFF - 200000) / 8704
        // is 246700, so the short span is 206847. The division has to come before the
        // multiplication, as it drops the remainder.
        const std::uint32_t shortSpan = longSpan - (longSpan - 200000) / period * period;
        std::uint32_t size = random() % 5000;
        DecodeCells cells{};
        auto reference = ReferenceDecompress(archive, shortSpan, size, cells);
        auto decoded = Decode(archive, longSpan, size);
        EXPECT_EQ(decoded.output, reference.output);
        EXPECT_TRUE(SameCells(decoded.cells, cells));
        // Both runs overshoot their span by the same part of a group, so the difference in
        // consumed bytes equals the difference in spans exactly.
        EXPECT_EQ(decoded.consumed - reference.consumed, longSpan - shortSpan);
        // And the short span through the decoder agrees with the reference as well.
        ExpectSameAsReference(archive, shortSpan, size, {}, "short span");
    }
}

TEST(DecompressDifferential, CellsCarryAcrossEntries) {
    // Entries of one archive share the cells; each stream runs into the next entry.
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        Bytes archive;
        std::vector<std::size_t> offsets;
        for (int entry = 0; entry < 4; ++entry) {
            offsets.push_back(archive.size());
            Bytes stream = RandomStream(random);
            archive.insert(archive.end(), stream.begin(), stream.end());
        }
        offsets.push_back(archive.size());
        // Trims up to 29 bytes so that the last entries may be cut off. The comparison acts as a
        // factor of 0 or 1, so an archive of 30 bytes or fewer is left alone and the size cannot
        // go below zero.
        archive.resize(archive.size() - random() % 30 * (archive.size() > 30));
        // Each decoder keeps its own cells for the whole archive, so an error in one entry's final
        // state also shows up in the entries after it.
        DecodeCells actualCells{}, referenceCells{};
        for (int entry = 0; entry < 4; ++entry) {
            // The offsets were recorded before the trim and may lie past the end now; clamping
            // them gives an empty tail instead of an invalid range.
            Bytes tail(archive.begin() + static_cast<std::ptrdiff_t>(std::min(offsets[entry], archive.size())),
                       archive.end());
            // The span covers just this entry's stream, while the tail holds everything after it
            // too, so a group begun near the end reads on into the next entry. The last entry gets
            // 5000 more to run well past the input.
            auto span = static_cast<std::uint32_t>(offsets[entry + 1] - offsets[entry] + (entry == 3 ? 5000 : 0));
            std::uint32_t size = random() % 700;
            auto expected = ReferenceDecompress(tail, span, size, referenceCells);
            MemorySource source(tail);
            MemorySink sink;
            // Called directly and not through Decode, which would work on a copy of the cells and
            // lose what has to carry over.
            DecompressEntry(source, sink, span, size, actualCells);
            ASSERT_EQ(sink.Bytes(), expected.output) << round << "/" << entry;
            ASSERT_TRUE(SameCells(actualCells, referenceCells)) << round << "/" << entry;
        }
    }
}

TEST(DecompressUnboundedSpan, StopsOnceTheUnpackedSizeIsReached) {
    // A span of 2 GiB or more ends decoding at the first group boundary at or past
    // the unpacked size, exactly as the reference does with the same rule.
    std::mt19937 random(17);
    for (int round = 0; round < 2000; ++round) {
        Bytes stream = RandomStream(random);
        // Reaches from 0x80000000 to 0xFFFFFFFE without wrapping; the very last value is tried
        // separately below.
        std::uint32_t span = 0x80000000u + random() % 0x7FFFFFFF;
        ExpectSameAsReference(stream, span, random() % 20000, {}, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    auto decoded = Decode({}, 0xFFFFFFFF, 1000);
    EXPECT_EQ(decoded.output, Bytes(1000, 0));
    // With no input and zero cells each group is 8 copies of 3 zeros and counts 1 + 8 * 2 = 17
    // bytes. 41 groups give 984 bytes, still short of 1000, and 42 give 1008.
    EXPECT_EQ(decoded.consumed, 17u * 42) << "42 groups of 24 bytes reach 1000";
}

}  // namespace
}  // namespace quarrow

namespace quarrow {
namespace {

// A stream, span and size of the kinds a damaged archive gives: ending early,
// running far past the input, or with an unbounded span.
struct Claim {
    Bytes stream;
    std::uint32_t span;
    std::uint32_t size;
    DecodeCells incoming;
    std::uint32_t watch;
};

Claim RandomClaim(std::mt19937& random) {
    Claim claim{RandomStream(random), 0, 0, {}, 0};
    switch (random() % 4) {
    case 0: claim.span = static_cast<std::uint32_t>(random() % (claim.stream.size() + 8)); break;
    case 1: claim.span = static_cast<std::uint32_t>(claim.stream.size() + random() % 5); break;
    case 2: claim.span = static_cast<std::uint32_t>(claim.stream.size() + random() % 3000000); break;
    default: claim.span = 0x80000000u + random() % 0x7FFFFFFF; break;
    }
    claim.size = static_cast<std::uint32_t>(random() % 2 ? random() % 5000 : random() % 6000000);
    if (random() % 2)
        claim.incoming = {0, static_cast<std::uint8_t>(random()), static_cast<std::uint16_t>(random() & 0xFFF)};
    claim.watch = static_cast<std::uint32_t>(random() % (claim.stream.size() + 40));
    return claim;
}

// Decodes the claim making every byte, and again into a sink that only counts
// (positionsOnly: following the stream without its bytes, from `followedFrom`
// where given), and compares what both leave.
void ExpectTheSameAsTheFullDecode(const Claim& claim, bool positionsOnly, const std::string& context,
                                  const DecodeCells* followedFrom = nullptr) {
    DecodeCells fullCells = claim.incoming, countedCells = followedFrom ? *followedFrom : claim.incoming;
    Decoder decoder;
    MemorySource fullSource(claim.stream), countedSource(claim.stream);
    MemorySink full;
    CountingSink counted;
    const DecodeResult made = decoder.Decompress(fullSource, full, claim.span, claim.size, fullCells, claim.watch);
    const DecodeResult seen =
        decoder.Decompress(countedSource, counted, claim.span, claim.size, countedCells, claim.watch, positionsOnly);
    ASSERT_EQ(counted.Count, full.Bytes().size()) << context;
    ASSERT_EQ(seen.Consumed, made.Consumed) << context;
    ASSERT_EQ(seen.OutputAtWatch, made.OutputAtWatch) << context;
    if (followedFrom) return;  // the cells left behind are of the cells that came in
    ASSERT_EQ(seen.OutputUsedIncomingCells, made.OutputUsedIncomingCells) << context;
    ASSERT_EQ(seen.CellsSelfDetermined, made.CellsSelfDetermined) << context;
    ASSERT_EQ(countedCells.ControlByte, fullCells.ControlByte) << context;
    ASSERT_EQ(countedCells.CopyWord, fullCells.CopyWord) << context;
    // Following the stream leaves the data byte alone; skipping periods does not.
    if (!positionsOnly) {
        ASSERT_TRUE(SameCells(countedCells, fullCells)) << context;
    }
}

TEST(DecompressCountingOnly, SkipsStarvedPeriodsBelowTheSizeAndLeavesWhatTheFullDecodeLeaves) {
    // A sink that only counts (a check, a replay for the cells) lets whole periods
    // below the unpacked size be skipped: everything the decode leaves is the same.
    std::mt19937 random(4242);
    for (int round = 0; round < 300; ++round) {
        ExpectTheSameAsTheFullDecode(RandomClaim(random), false, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(DecompressPositionsOnly, FollowsTheStreamAsTheFullDecodeDoes) {
    // Following a stream without its bytes (a check) finds the same consumed count,
    // the same output position at the watched count, the same use of the incoming
    // cells and the same control byte and copy word, from any cells.
    std::mt19937 random(777);
    for (int round = 0; round < 3000; ++round) {
        const Claim claim = RandomClaim(random);
        ExpectTheSameAsTheFullDecode(claim, true, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
        // And where the output lands does not depend on the cells that came in.
        const DecodeCells none{};
        ExpectTheSameAsTheFullDecode(claim, true, "round " + std::to_string(round) + " from no cells", &none);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace quarrow
