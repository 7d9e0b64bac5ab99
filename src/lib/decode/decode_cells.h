// The three holding cells that every read of a compressed stream passes through.
// One set serves a whole extraction run: where the archive ends, the bytes that do
// not arrive leave a cell as it was, so an entry can depend on the one before.
#pragma once

#include <cstdint>

namespace quarrow {

struct DecodeCells {
    std::uint8_t ControlByte = 0;  // the group's control byte, shifted after each item
    std::uint8_t DataByte = 0;     // the byte most recently produced
    std::uint16_t CopyWord = 0;    // the last copy word; after its use, its ring position alone
};

}  // namespace quarrow
