/*
 * Decodes groups of a control byte and eight items, passing every byte read or copied through the
 * caller's cells. The cells outlive the call, so what one decode leaves in them can show up in the
 * next when input runs short.
 */
#include "support/reference_decoder.h"

namespace quarrow::testing {

ReferenceDecode ReferenceDecompress(const std::vector<std::uint8_t>& input, std::uint32_t span,
                                    std::uint32_t unpackedSize, DecodeCells& cells) {
    std::vector<std::uint8_t> ring(4096, 0);
    std::size_t readPosition = 0;
    ReferenceDecode result;
    std::uint64_t position = 0;

    // A read puts the bytes it delivers into the cell, first byte lowest.
    auto readByte = [&](std::uint8_t& cell) {
        // At the end of input the cell keeps its old value, and the caller still counts the byte
        // as consumed.
        if (readPosition < input.size()) cell = input[readPosition++];
    };
    auto readWord = [&](std::uint16_t& cell) {
        if (readPosition < input.size()) cell = static_cast<std::uint16_t>((cell & 0xFF00) | input[readPosition++]);
        if (readPosition < input.size())
            cell = static_cast<std::uint16_t>((cell & 0x00FF) | (input[readPosition++] << 8));
    };
    auto produce = [&](std::uint8_t byte) {
        ring[position % 4096] = byte;
        // Past the unpacked size only the output stops; the ring and position go on.
        if (position < unpackedSize) result.output.push_back(byte);
        ++position;
    };
    // Below 0x80000000 the span alone ends decoding; from there on, reaching the unpacked size
    // ends it too.
    auto keepGoing = [&] { return result.consumed < span && (span < 0x80000000u || position < unpackedSize); };

    while (keepGoing()) {
        readByte(cells.ControlByte);
        result.consumed += 1;
        // The limits are tested only between groups, so a started group runs all eight items.
        for (int item = 0; item < 8; ++item) {
            if (cells.ControlByte & 1) {
                readByte(cells.DataByte);
                produce(cells.DataByte);
                result.consumed += 1;
            } else {
                readWord(cells.CopyWord);
                std::uint32_t word = cells.CopyWord;
                std::uint32_t length = (word >> 12) + 3;
                std::uint32_t ringPosition = word & 0x0FFF;
                // Dropping the length bits matters for a later short read: after 0xF388 the cell
                // holds 0x0388, and a lone last byte 0x12 makes it 0x0312, a copy of 3.
                cells.CopyWord = static_cast<std::uint16_t>(ringPosition);
                result.consumed += 2;
                for (std::uint32_t k = 0; k < length; ++k) {
                    cells.DataByte = ring[(ringPosition + k) % 4096];
                    produce(cells.DataByte);
                }
            }
            // Eight shifts leave 0, so a control read past the end of input yields eight copies.
            cells.ControlByte = static_cast<std::uint8_t>(cells.ControlByte >> 1);
        }
    }
    result.produced = position;
    result.output.resize(unpackedSize, 0);
    return result;
}

}  // namespace quarrow::testing
