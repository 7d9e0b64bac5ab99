#include "fuzz/archive_facts.h"

#include "archive/entry_index.h"
#include "fuzz/input_reader.h"

namespace quarrow::fuzz {

std::uint32_t EntryCountOf(const std::vector<std::uint8_t>& archive) {
    InputReader input(archive.data(), archive.size());
    std::uint32_t word = input.Word();
    std::uint32_t next = input.Word();
    if (word == 24 || word == 25) return next;
    if (SwapBytes32(word) == 25) return SwapBytes32(next);
    if (SwapBytes32(word) == 24) return 0;
    return word;
}

std::uint64_t WriteBound(const std::vector<std::uint8_t>& archive, const EntryIndex& index, Edition edition) {
    std::uint64_t bound = 0;
    for (std::uint32_t i = 0; i < index.EntryCount; ++i) {
        if (!index.EntryPresent[i]) continue;
        std::uint32_t offset = index.EntryOffsets[i];
        if (edition == Edition::EditionMacShareware) {
            auto length = static_cast<std::int32_t>(index.EntryOffsets[i + 1] - offset);
            if (length < 0) break;
            bound += static_cast<std::uint32_t>(length);
        } else {
            std::uint32_t header = 0;
            for (std::uint32_t k = 0; k < 4; ++k)
                if (std::uint64_t{offset} + k < archive.size()) header |= std::uint32_t{archive[offset + k]} << (8 * k);
            bound += header & 0x1FFFFFFF;
        }
    }
    return bound;
}

}  // namespace quarrow::fuzz
