/*
 * Derives the announced entry count from an archive's raw head, and the limit on written bytes
 * from its opened index.
 */
#include "fuzz/archive_facts.h"

#include "archive/layout.h"
#include "fuzz/input_reader.h"
#include "quarrow/archive.h"

namespace quarrow::fuzz {

std::uint32_t EntryCountOf(const std::vector<std::uint8_t>& archive) {
    InputReader input(archive.data(), archive.size());
    std::uint32_t word = input.Word();
    std::uint32_t next = input.Word();
    // After 24 or 25 the count is the second word. Any other first word, unless byte-swapped, is
    // itself the count, so empty input gives 0.
    if (word == 24 || word == 25) return next;
    if (layout::SwapBytes32(word) == 25) return layout::SwapBytes32(next);
    if (layout::SwapBytes32(word) == 24) return 0;
    return word;
}

std::uint64_t WriteBound(const Archive& archive) {
    std::uint64_t bound = 0;
    for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1)) {
        EntryInfo entry = archive.Entry(i);
        if (entry.NegativeLength) break;
        bound += entry.Size;
    }
    return bound;
}

}  // namespace quarrow::fuzz
