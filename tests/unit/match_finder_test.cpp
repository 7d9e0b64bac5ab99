// The encoder's match finders: every match is real, within reach and no longer
// than a copy holds, and the best level's trees find the longest there is.
#include "pack/match_finders.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "decode/decompress.h"
#include "pack/window_encoder.h"
#include "platform/file_stream.h"
#include "quarrow/lz_encoder.h"
#include "support/archive_builder.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

using encoding::Match;

Bytes Mixed(std::size_t each, std::uint32_t seed) {
    Bytes data;
    for (const Bytes& part : {TextLikeData(each, seed), RunData(each, seed), BinaryLikeData(each, seed),
                              NoiseData(each / 4, seed), TextLikeData(each, seed)})
        data.insert(data.end(), part.begin(), part.end());
    return data;
}

std::size_t LongestWithinReach(const Bytes& data, std::size_t at) {
    const std::size_t longest = std::min(layout::kLongestCopy, data.size() - at);
    std::size_t best = 0;
    for (std::size_t from = at > encoding::kReach ? at - encoding::kReach : 0; from < at; ++from) {
        std::size_t n = 0;
        while (n < longest && data[from + n] == data[at + n]) ++n;
        best = std::max(best, n);
    }
    return best < layout::kShortestCopy ? 0 : best;
}

void ExpectReal(const Bytes& data, std::size_t at, const Match& match) {
    if (match.length == 0) return;
    ASSERT_GE(match.length, layout::kShortestCopy);
    ASSERT_LE(match.length, layout::kLongestCopy);
    ASSERT_LT(match.source, at);
    ASSERT_LE(at - match.source, encoding::kReach);
    ASSERT_TRUE(std::equal(data.begin() + match.source, data.begin() + match.source + match.length, data.begin() + at))
        << at;
}

TEST(MatchFinders, TreesFindTheLongestMatchAndChainsOnlyRealOnes) {
    for (std::uint32_t seed : {1u, 2u}) {
        const Bytes data = Mixed(2500, seed);
        const encoding::InputWindow window(data);
        encoding::TreeFinder trees(window);
        const encoding::HeldBytes bytes = window.Held();
        auto shallow = std::make_unique<encoding::LatestFinder>();
        auto deeper = std::make_unique<encoding::ChainFinder>();
        for (std::size_t at = 0; at < data.size(); ++at) {
            Match best = trees.FindAndInsert(at);
            ExpectReal(data, at, best);
            ASSERT_EQ(best.length, LongestWithinReach(data, at)) << "at " << at << " of " << data.size();
            const std::size_t longest = std::min(layout::kLongestCopy, data.size() - at);
            const Match one = shallow->FindAndInsert(bytes, at, longest);
            const Match four = deeper->FindAndInsert(bytes, at, longest);
            ExpectReal(data, at, one);
            ExpectReal(data, at, four);
            ASSERT_LE(four.length, best.length);
        }
    }
}

// Entries larger than the optimal parse's block, and the last bytes of each.
TEST(MatchFinders, LargeInputsRoundTripAtBothLevels) {
    const Bytes data = Mixed(300000, 3);
    for (auto level : {CompressionLevel::Fastest, CompressionLevel::Fast, CompressionLevel::Best}) {
        Bytes stream = LzEncode(data, level);
        EXPECT_LT(stream.size(), data.size() / 2);
        MemorySource source(stream);
        MemorySink sink;
        DecodeCells cells;
        DecompressEntry(source, sink, static_cast<std::uint32_t>(stream.size() + 4),
                        static_cast<std::uint32_t>(data.size()), cells);
        EXPECT_TRUE(sink.Bytes() == data);
    }
}

// An entry read from its file a window at a time encodes to exactly the stream of
// the same bytes in memory: the window slides at every size, at the optimal
// parse's block boundaries and past them.
TEST(MatchFinders, AFileReadAWindowAtATimeEncodesToTheSameStream) {
    TempFolder folder;
    const Bytes whole = Mixed(700000, 5);  // about 3 MiB
    const std::size_t block = std::size_t{1} << 20;
    for (std::size_t size : {std::size_t{1}, std::size_t{4097}, block - 1, block + 4097, whole.size()}) {
        const Bytes data(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        folder.Write("entry", ToString(data));
        for (auto level : {CompressionLevel::Fastest, CompressionLevel::Fast, CompressionLevel::Best}) {
            auto file = FileStream::OpenRead((folder / "entry").string());
            encoding::InputWindow window(*file, data.size(), encoding::EncoderWindowBytes(level));
            MemorySink stream;
            ASSERT_TRUE(encoding::EncodeWithin(window, level, std::numeric_limits<std::size_t>::max(), stream));
            EXPECT_TRUE(stream.Bytes() == LzEncode(data, level)) << size << " bytes, level " << static_cast<int>(level);
        }
    }
}

// The encoding of an entry that will not shrink stops once it cannot; one that
// does is the whole stream.
TEST(MatchFinders, EncodingStopsOnceTheStreamOutgrowsItsLimit) {
    for (auto level : {CompressionLevel::Fastest, CompressionLevel::Fast, CompressionLevel::Best}) {
        const Bytes noise = NoiseData(300000, 9);
        encoding::InputWindow noisy(noise);
        MemorySink partial;
        EXPECT_FALSE(encoding::EncodeWithin(noisy, level, noise.size() - 1, partial));
        EXPECT_LE(partial.Bytes().size(), noise.size() + 17);
        const Bytes text = TextLikeData(300000, 9);
        encoding::InputWindow textual(text);
        MemorySink stream;
        ASSERT_TRUE(encoding::EncodeWithin(textual, level, text.size() - 1, stream));
        EXPECT_TRUE(stream.Bytes() == LzEncode(text, level));
    }
}

}  // namespace
}  // namespace quarrow::testing
