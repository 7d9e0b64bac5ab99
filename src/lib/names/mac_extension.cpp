/*
 * Guesses a Mac entry's extension from its number, its length and at most its first four bytes, so
 * a caller need not hold the whole entry.
 */
#include "quarrow/entry_paths.h"

namespace quarrow {
namespace {

constexpr std::uint32_t kTerrainSize = 8192;

std::uint32_t BigEndian16(const std::uint8_t* bytes) { return std::uint32_t{bytes[0]} << 8 | bytes[1]; }

}  // namespace

std::string GuessExtension(std::uint32_t entry, const std::uint8_t* bytes, std::uint32_t length) {
    // Each test that holds replaces the choice before it: the last one decides.
    enum { Other, Image, Fog, Terrain, Tile, Sound };
    int choice = Other;
    // Two 16-bit sides, then one byte per pixel: 00 02 00 03 fits a length of 2 * 3 + 4 = 10.
    if (length >= 4 && std::uint64_t{BigEndian16(bytes)} * BigEndian16(bytes + 2) + 4 == length) choice = Image;
    if (length == kTerrainSize) choice = entry % 2 == 0 ? Fog : Terrain;
    if (entry == 190 || entry == 193 || entry == 196) choice = Tile;
    if (length >= 4 && bytes[0] == 0x00 && bytes[1] == 0x01 && bytes[2] == 0x00 && bytes[3] == 0x01) choice = Sound;
    // The enum's order must match that of MacExtensions.
    return std::string(MacExtensions[choice]);
}

}  // namespace quarrow
