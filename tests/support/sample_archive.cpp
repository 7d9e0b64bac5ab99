/*
 * Makes the sample archive, its name list and the expected files from the same contents, all in
 * memory. Line n of the list belongs to entry n of the archive, so entries and lines must be
 * added, moved or removed together, and the expected files with them.
 */
#include "support/sample_archive.h"

#include <cmath>

#include "support/sample_data.h"

namespace quarrow::testing {

SampleArchive MakeSampleArchive() {
    const std::string readme =
        "This is the quarrow sample archive.\r\n"
        "Every entry in it was made up for the project's tests: a few text files in\r\n"
        "folders, a stored sound, a palette, an absent entry and an unnamed one.\r\n";
    Bytes harbour = TextLikeData(24000, 101);
    Bytes ridge = TextLikeData(9000, 102);
    Bytes bell(6000);
    // A fading tone in unsigned bytes around the middle value 128. The swing is at most 100, so
    // values stay within 28 to 228 and the cast cannot overflow.
    for (std::size_t i = 0; i < bell.size(); ++i)
        bell[i] = static_cast<std::uint8_t>(128 + 100 * std::exp(-double(i) / 2000) * std::sin(double(i) / 6));
    Bytes palette(768);
    // 768 bytes are 256 groups of three equal values, from 0, 0, 0 up to 255, 255, 255.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
    const std::string unnamed = "an entry without a line in the name list\r\n";

    SampleArchive sample;
    sample.archive =
        BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Compressed(ToBytes(readme)), PcEntry::Compressed(harbour),
                                                  PcEntry::Marker(), PcEntry::Compressed(ridge), PcEntry::Stored(bell),
                                                  PcEntry::Stored(ToBytes(unnamed)), PcEntry::Stored(palette)});
    sample.nameList =
        "readme.txt\r\n"
        "data\\maps\\harbour.map\r\n"
        "data\\maps\\absent.map\r\n"
        "data\\maps\\ridge.map\r\n"
        "sounds\\bell.raw\r\n"
        "\r\n"
        "art\\palette.pal\r\n";
    sample.files = {{"readme.txt", readme},
                    {"data/maps/harbour.map", ToString(harbour)},
                    {"data/maps/ridge.map", ToString(ridge)},
                    {"sounds/bell.raw", ToString(bell)},
                    {"5.xxx", unnamed},
                    {"art/palette.pal", ToString(palette)}};
    return sample;
}

}  // namespace quarrow::testing
