// Decode throughput in output bytes per second, the decoder beside the plain
// reference decoder on the same encoded inputs.
#include <benchmark/benchmark.h>

#include "decode/decompress.h"
#include "quarrow/lz_encoder.h"
#include "support/memory_streams.h"
#include "support/reference_decoder.h"
#include "support/sample_data.h"

namespace {

using namespace quarrow;
using Bytes = std::vector<std::uint8_t>;

// 32 << 20 is 33,554,432 bytes, so the decoded size fits the 32-bit field that each input keeps it
// in.
constexpr std::size_t kInputSize = 32 << 20;

struct Encoded {
    Bytes stream;
    std::uint32_t size;
};

// All three inputs are generated and encoded on the first call, whichever kind is asked for, and
// then kept for the whole run. Callers fetch theirs before the timed loop, so encoding is never
// measured. `kind` is not checked and must be 0 to 2.
const Encoded& Input(int kind) {
    static const Encoded inputs[] = {
        [] {
            auto d = testing::TextLikeData(kInputSize, 1);
            return Encoded{LzEncode(d), std::uint32_t(d.size())};
        }(),
        [] {
            auto d = testing::RunData(kInputSize, 2);
            return Encoded{LzEncode(d), std::uint32_t(d.size())};
        }(),
        [] {
            auto d = testing::NoiseData(kInputSize, 3);
            return Encoded{LzEncode(d), std::uint32_t(d.size())};
        }(),
    };
    return inputs[kind];
}

// Same order as the array in Input, since one argument indexes both.
const char* const kKindNames[] = {"text", "runs", "noise"};

void BM_Decoder(benchmark::State& state) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        testing::MemorySource source(input.stream);
        CountingSink sink;
        // Cells carry state from one entry to the next, so each iteration starts with new ones.
        DecodeCells cells;
        // The span counts the entry's 4-byte header, which the encoded stream lacks: a 1000-byte
        // stream is passed as 1004.
        DecompressEntry(source, sink, static_cast<std::uint32_t>(input.stream.size() + 4), input.size, cells);
        benchmark::DoNotOptimize(sink.Count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * input.size);
    state.SetLabel(kKindNames[state.range(0)]);
}

void BM_Reference(benchmark::State& state) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DecodeCells cells;
        auto decoded = testing::ReferenceDecompress(input.stream, static_cast<std::uint32_t>(input.stream.size() + 4),
                                                    input.size, cells);
        // The reference returns its output in memory, so its time includes storing it, whereas
        // BM_Decoder's sink only counts.
        benchmark::DoNotOptimize(decoded.output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * input.size);
    state.SetLabel(kKindNames[state.range(0)]);
}

// The last entry of a 1 KiB archive with the longest sound span: decoding runs
// about 2^31 stream bytes past the end of the archive.
void BM_SpanPastTheEnd(benchmark::State& state) {
    // The noise is decoded as it is, without passing through LzEncode.
    Bytes archive = testing::NoiseData(1024, 4);
    for (auto _ : state) {
        testing::MemorySource source(archive);
        CountingSink sink;
        DecodeCells cells;
        benchmark::DoNotOptimize(DecompressEntry(source, sink, 0x7FFFFFFF, 4096, cells));
    }
}

// Runs arguments 0, 1 and 2; a further input needs this range and kKindNames extended too.
BENCHMARK(BM_Decoder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpanPastTheEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
