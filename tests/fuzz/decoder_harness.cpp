/*
 * Runs one fuzz input through DecompressEntry and compares the output, the bytes consumed and the
 * final cells with a reference decoder's. The front of the input gives span, size and starting
 * cells; the rest is the stream. Each decoder changes its own copy of the cells.
 */
#include "archive/layout.h"
#include "decode/decompress.h"
#include "fuzz/check.h"
#include "fuzz/harnesses.h"
#include "fuzz/input_reader.h"
#include "support/memory_streams.h"
#include "support/reference_decoder.h"

namespace quarrow::fuzz {
namespace {

// Spans the reference can still afford; longer sound spans run the decoder alone.
constexpr std::uint32_t kReferenceSpan = 1 << 17;
constexpr std::uint32_t kLargestSize = 1 << 16;

}  // namespace

int DecoderAgainstReference(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    std::uint32_t span = input.Word();
    // The remainder keeps the size within 0 to 65536, both included; 65537 becomes 0.
    std::uint32_t unpackedSize = input.Word() % (kLargestSize + 1);
    DecodeCells cells{input.Byte(), input.Byte(), static_cast<std::uint16_t>(input.Byte() | input.Byte() << 8)};
    std::vector<std::uint8_t> stream = input.Rest();

    testing::MemorySource source(stream);
    testing::MemorySink sink;
    DecodeCells decoderCells = cells;
    std::uint32_t consumed = DecompressEntry(source, sink, span, unpackedSize, decoderCells);
    FUZZ_CHECK(sink.Bytes().size() == unpackedSize);

    if (span <= kReferenceSpan || span >= layout::kUnboundedSpan) {
        DecodeCells referenceCells = cells;
        auto reference = testing::ReferenceDecompress(stream, span, unpackedSize, referenceCells);
        FUZZ_CHECK(sink.Bytes() == reference.output);
        FUZZ_CHECK(consumed == reference.consumed);
        FUZZ_CHECK(decoderCells.ControlByte == referenceCells.ControlByte);
        FUZZ_CHECK(decoderCells.DataByte == referenceCells.DataByte);
        FUZZ_CHECK(decoderCells.CopyWord == referenceCells.CopyWord);
    } else {
        // With no reference result, the decoder must use up the span and overrun it by at most 16
        // bytes. Testing consumed >= span first keeps the unsigned subtraction from wrapping.
        FUZZ_CHECK(consumed >= span && consumed - span < 17);
    }
    return 0;
}

}  // namespace quarrow::fuzz
