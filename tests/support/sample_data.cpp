/*
 * Generates byte vectors of an exact length from a size and a seed, each function with a different
 * mix of repetition and randomness. Every call starts its own generator, so no state passes
 * between calls, and a test can repeat a call to get the bytes it expects. The sequence of random
 * draws decides the contents, so an added or moved draw changes all that follows it.
 */
#include "support/sample_data.h"

#include <random>
#include <string>

namespace quarrow::testing {

std::vector<std::uint8_t> TextLikeData(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {
        "the",    "keep",   "of",    "river",  "stone",  "north",  "a",      "ward",  "lantern", "and",
        "bridge", "ember",  "to",    "hollow", "winter", "gate",   "is",     "crown", "moss",    "in",
        "thorn",  "salt",   "ridge", "with",   "ash",    "glass",  "ferry",  "old",   "harbour", "wolf",
        "mill",   "copper", "night", "on",     "fen",    "barrow", "shield", "quiet", "market",  "rain"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        // 4 to 12 words a line, with a full stop after the last one.
        int words = 4 + static_cast<int>(random() % 9);
        for (int w = 0; w < words; ++w) {
            text += kWords[random() % (sizeof kWords / sizeof *kWords)];
            text += w + 1 < words ? ' ' : '.';
        }
        if (random() % 4 == 0) {
            text += ' ';
            text += std::to_string(random() % 10000);
        }
        text += "\r\n";
    }
    // The last line usually overshoots, so it is cut wherever the size falls, even inside a word
    // or between \r and \n.
    text.resize(size);
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> RunData(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data;
    data.reserve(size);
    while (data.size() < size) {
        // Runs are 16 to 2015 bytes long. The last is clipped to what is left, so no resize is
        // needed.
        std::size_t run = std::min<std::size_t>(16 + random() % 2000, size - data.size());
        data.insert(data.end(), run, static_cast<std::uint8_t>(random() % 6));
    }
    return data;
}

std::vector<std::uint8_t> BinaryLikeData(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data;
    data.reserve(size + 4096);
    while (data.size() < size) {
        switch (random() % 3) {
        case 0: {  // a table of records: id, a small value, flags, a coordinate
            std::uint32_t id = random() % 1000;
            // 8 to 71 records of 16 bytes with ids that count up, so neighbouring records differ
            // in few bytes.
            for (int r = 0, n = 8 + static_cast<int>(random() % 64); r < n; ++r, ++id) {
                std::uint32_t fields[4] = {id, static_cast<std::uint32_t>(random() % 100),
                                           static_cast<std::uint32_t>(random() % 4) << 8,
                                           static_cast<std::uint32_t>(1000 + random() % 50)};
                // Low byte first: a coordinate of 1000 (0x3E8) is stored as E8 03 00 00.
                for (std::uint32_t field : fields)
                    for (int b = 0; b < 4; ++b) data.push_back(static_cast<std::uint8_t>(field >> (8 * b)));
            }
            break;
        }
        case 1: data.insert(data.end(), 32 + random() % 800, static_cast<std::uint8_t>(random() % 8)); break;
        default:
            for (int n = 0, count = 16 + static_cast<int>(random() % 200); n < count; ++n)
                data.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    // A block is always finished before the size is looked at again, so the surplus is cut here.
    data.resize(size);
    return data;
}

std::vector<std::uint8_t> NoiseData(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(size);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    return data;
}

}  // namespace quarrow::testing
