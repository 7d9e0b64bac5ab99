/*
 * Turns 32-bit values, alone or in lists, into raw byte strings of either byte order, four
 * characters for each value.
 */
#include "support/archive_bytes.h"

namespace quarrow::testing {

std::string LittleEndian32(std::uint32_t value) {
    // The length is fixed at four because zero bytes are part of the result: 1 becomes 01 00 00
    // 00.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string BigEndian32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * (3 - i)));
    return bytes;
}

std::string LittleEndianWords(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (auto value : values) bytes += LittleEndian32(value);
    return bytes;
}

std::string BigEndianWords(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (auto value : values) bytes += BigEndian32(value);
    return bytes;
}

}  // namespace quarrow::testing
