/*
 * Checks, repairs and decodes UTF-8. Utf8SequenceLength judges one sequence and returns 0 for a
 * bad one; the other functions step through text by its answer.
 */
#include "quarrow/utf8.h"

namespace quarrow {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `at` must lie inside the text; it is not checked here.
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    unsigned char second = byte(at + 1);
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moves one byte on, so E2 82 41 becomes two replacement characters and then "A".
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    length = Utf8SequenceLength(text, at);
    // A bad byte is returned as its own value with length 1, so a caller's loop still advances.
    if (length <= 1) {
        length = 1;
        return byte(at);
    }
    static constexpr unsigned char kLeadMasks[] = {0, 0, 0x1F, 0x0F, 0x07};
    // The mask strips the length bits from the lead byte, then each further byte adds six bits: E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    std::uint32_t point = byte(at) & kLeadMasks[length];
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte(at + k) & 0x3F);
    return point;
}

}  // namespace quarrow
