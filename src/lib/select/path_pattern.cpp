#include "quarrow/path_pattern.h"

#include <algorithm>
#include <array>
#include <vector>

#include "quarrow/utf8.h"

namespace quarrow {
namespace {

char Fold(char c, bool caseSensitive) {
    return !caseSensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::uint32_t Fold(std::uint32_t c, bool caseSensitive) {
    return !caseSensitive && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// A bracket expression at pattern[at] ('[' ... ']'): whether it takes the character
// c (a code point of valid UTF-8, else a byte), and where it ends. An unclosed '['
// is an ordinary character.
bool BracketTakes(std::string_view pattern, std::size_t& at, std::uint32_t c, bool caseSensitive, bool& valid) {
    std::size_t i = at + 1;
    bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negate) ++i;
    bool taken = false;
    bool first = true;
    const std::uint32_t folded = Fold(c, caseSensitive);
    for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        std::size_t length = 0;
        const std::uint32_t low = CodePointAt(pattern, i, length);
        std::uint32_t high = low;
        i += length;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            high = CodePointAt(pattern, i + 1, length);
            i += 1 + length;
        }
        if ((c >= low && c <= high) || (folded >= Fold(low, caseSensitive) && folded <= Fold(high, caseSensitive)))
            taken = true;
    }
    valid = i < pattern.size();
    if (!valid) return false;
    at = i + 1;
    return taken != negate && c != '/';
}

class Matcher {
public:
    // inline_ is filled as far as the table needs it, not all 4 KiB for every match.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    Matcher(std::string_view pattern, std::string_view path, bool caseSensitive)
        : pattern_(pattern), path_(path), caseSensitive_(caseSensitive) {
        // Most patterns and names are short: their table lives on the stack.
        const std::size_t cells = (pattern.size() + 1) * (path.size() + 1);
        if (cells <= inline_.size()) {
            seen_ = inline_.data();
            std::fill_n(seen_, cells, 0);
        } else {
            heap_.assign(cells, 0);
            seen_ = heap_.data();
        }
    }

    bool Match(std::size_t p, std::size_t s) {
        char& memo = seen_[p * (path_.size() + 1) + s];
        if (memo != 0) return memo == 1;
        bool result = Step(p, s);
        memo = result ? 1 : 2;
        return result;
    }

private:
    bool Step(std::size_t p, std::size_t s) {
        if (p == pattern_.size()) return s == path_.size();
        char c = pattern_[p];
        if (c == '*') {
            bool across = p + 1 < pattern_.size() && pattern_[p + 1] == '*';
            std::size_t next = p + (across ? 2 : 1);
            // "**/" also stands for no folder at all.
            if (across && next < pattern_.size() && pattern_[next] == '/' && Match(next + 1, s)) return true;
            for (std::size_t k = s;; ++k) {
                if (Match(next, k)) return true;
                if (k == path_.size() || (!across && path_[k] == '/')) return false;
            }
        }
        if (s == path_.size()) return false;
        // "?" and "[...]" take one character of the name as shown: a whole UTF-8 sequence.
        std::size_t length = 0;
        const std::uint32_t character = CodePointAt(path_, s, length);
        if (c == '?') return path_[s] != '/' && Match(p + 1, s + length);
        if (c == '[') {
            std::size_t end = p;
            bool valid = false;
            bool taken = BracketTakes(pattern_, end, character, caseSensitive_, valid);
            if (valid) return taken && Match(end, s + length);
        }
        return Fold(c, caseSensitive_) == Fold(path_[s], caseSensitive_) && Match(p + 1, s + 1);
    }

    std::string_view pattern_, path_;
    bool caseSensitive_;
    std::array<char, 4096> inline_;
    std::vector<char> heap_;
    char* seen_ = nullptr;  // 0 unknown, 1 match, 2 no match
};

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view path, bool caseSensitive) {
    return Matcher(pattern, path, caseSensitive).Match(0, 0);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Fold(c, false);
    return out;
}

}  // namespace quarrow
