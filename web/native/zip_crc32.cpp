/*
 * Computes a running CRC-32 with eight tables built at compile time. Update folds eight bytes per
 * step, then finishes singly; the state stays uninverted between calls, so data may be split
 * anywhere.
 */
#include "zip_crc32.h"

#include <array>

namespace quarrow::web {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // For i = 0x80, seven plain shifts leave 1 and the eighth gives 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Table k holds the effect of a byte followed by k zero bytes.
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = MakeTables();

std::uint32_t Word(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

}  // namespace

void ZipCrc32::Update(const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t c = state_;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The state covers only the first four bytes; the earliest byte uses table 7 because seven
        // follow it.
        const std::uint32_t low = c ^ Word(bytes + i);
        const std::uint32_t high = Word(bytes + i + 4);
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; i < n; ++i) c = kTables[0][(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    state_ = c;
}

}  // namespace quarrow::web
