/*
 * Turns raw bytes into printable text. EscapeControls and TsvField share one loop, Escape, which
 * walks the text by UTF-8 sequence and differs only in the callback that may claim a byte first.
 */
#include "text.h"

#include <cstdio>

namespace quarrow::vdk {

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // High half first: byte 0x1F gives "1f".
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

namespace {

void AppendOctal(std::string& out, unsigned char c) {
    out += '\\';
    // Always three digits, so a digit that follows in the text cannot be read as part of the
    // escape: 0x1B gives \033.
    out += static_cast<char>('0' + (c >> 6));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

// Escapes controls; `special` may claim a byte first (returns true when it did).
template <typename Special>
std::string Escape(std::string_view text, Special special) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = Utf8SequenceLength(text, at);
        // C1 controls in UTF-8 are 0xC2 followed by 0x80 to 0x9F; U+009B comes out as \302\233.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length <= 1 && special(out, c)) {
            ++at;
        } else if (c < 0x20 || c == 0x7F || (length == 0 && c >= 0x80 && c <= 0x9F)) {
            AppendOctal(out, c);
            ++at;
        } else if (c1) {
            AppendOctal(out, c);
            AppendOctal(out, static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else {
            // A length of 0 marks an invalid byte; taking 1 keeps the loop moving.
            const std::size_t take = length == 0 ? 1 : length;
            out.append(text.substr(at, take));
            at += take;
        }
    }
    return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    return Escape(text, [](std::string&, unsigned char) { return false; });
}

std::string TsvField(std::string_view text) {
    return Escape(text, [](std::string& out, unsigned char c) {
        // Doubling the backslash keeps a literal \t in a name distinct from an escaped tab.
        const char* pair = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (pair != nullptr) out += pair;
        return pair != nullptr;
    });
}

}  // namespace quarrow::vdk
