// The LZ decoder of compressed entries.
//
// A group is a control byte and eight items, least significant bit first: a set bit
// is a literal byte, a clear bit a 16-bit copy word (low 12 bits a ring position P,
// high 4 bits the length minus 3) that copies 3 to 18 bytes out of a 4096-byte ring
// holding the recent output. Decoding goes on group by group while the count of
// consumed stream bytes is below the input span, then the output is cut or
// zero-extended to the unpacked size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "decode/byte_source.h"
#include "decode/decode_cells.h"
#include "quarrow/byte_sink.h"

namespace quarrow {

struct DecodeResult {
    std::uint32_t Consumed = 0;  // stream bytes consumed
    // Where reads deliver nothing, the cells supply the bytes. True when a value the
    // cells held on entry was used for output below the unpacked size: the output
    // then depends on the entries decoded before.
    bool OutputUsedIncomingCells = false;
    // False when the cells left behind depend on the ones given (a value they held
    // was used, or no copy or no byte replaced them).
    bool CellsSelfDetermined = false;
    // The output position at the item boundary where the consumed count equalled
    // the watched count, or NotReached (it was stepped over or never got there).
    static constexpr std::uint64_t NotReached = ~std::uint64_t{0};
    std::uint64_t OutputAtWatch = NotReached;
};

// Owns the decoder's buffers (about 330 KiB), reused from entry to entry. One
// decoder serves one thread at a time.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Expands one entry's stream from `source` (just after the entry header) into
    // `sink`, which receives exactly `unpackedSize` bytes. Output beyond that size is
    // produced, for the cells' sake, but never written. With a `watch`, notes the
    // output position where the consumed count reaches it (where an entry's own
    // stream bytes end, to check that it ends there). With `positionsOnly` the
    // stream is followed without making its bytes: the sink is told their count
    // alone, the result is the same, and of the cells left behind the data byte is
    // not this entry's (they must not serve a decode that makes bytes).
    DecodeResult Decompress(ByteSource& source, ByteSink& sink, std::uint32_t inputSpan, std::uint32_t unpackedSize,
                            DecodeCells& cells, std::optional<std::uint32_t> watch = std::nullopt,
                            bool positionsOnly = false);

    struct Workspace;

private:
    std::unique_ptr<Workspace> workspace_;
};

// One entry with a decoder of its own; returns the count of stream bytes consumed.
std::uint32_t DecompressEntry(ByteSource& source, ByteSink& sink, std::uint32_t inputSpan, std::uint32_t unpackedSize,
                              DecodeCells& cells);

}  // namespace quarrow
