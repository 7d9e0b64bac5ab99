#include "selection.h"

#include <charconv>

#include "session.h"
#include "text.h"

namespace quarrow::vdk {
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
    Matcher(std::string_view pattern, std::string_view path, bool caseSensitive)
        : pattern_(pattern), path_(path), caseSensitive_(caseSensitive),
          seen_((pattern.size() + 1) * (path.size() + 1), 0) {}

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
    std::vector<char> seen_;  // 0 unknown, 1 match, 2 no match
};

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view path, bool caseSensitive) {
    return Matcher(pattern, path, caseSensitive).Match(0, 0);
}

Selection::Pattern Selection::Parse(const std::string& text) {
    Pattern pattern;
    pattern.text = text;
    // A pattern with no folder in it may be meant for a file in any folder.
    pattern.anyFolder = text.find('/') == std::string::npos && text.rfind("**", 0) != 0;
    if (text.size() > 1 && text[0] == '#') {
        std::string_view range = std::string_view(text).substr(1);
        std::size_t dash = range.find('-');
        std::uint32_t first = 0, last = 0;
        bool ok = dash == std::string_view::npos
                      ? ParseNumber(range, first) && ParseNumber(range, last)
                      : ParseNumber(range.substr(0, dash), first) && ParseNumber(range.substr(dash + 1), last);
        if (!ok)
            throw CannotRun(text +
                            ": '#' begins an entry number or a range (#5, #10-20); for a name that begins "
                            "with '#', write [#]" +
                            text.substr(1));
        if (first > last)
            throw CannotRun(text + ": a range runs upwards (#" + std::to_string(last) + "-" + std::to_string(first) +
                            ")");
        pattern.numbers = true;
        pattern.anyFolder = false;
        pattern.first = first;
        pattern.last = last;
    }
    return pattern;
}

Selection::Selection(const std::vector<std::string>& patterns, const std::vector<std::string>& excludes,
                     bool caseSensitive)
    : caseSensitive_(caseSensitive) {
    for (const auto& text : patterns) patterns_.push_back(Parse(text));
    for (const auto& text : excludes) excludes_.push_back(Parse(text));
}

bool Selection::Matches(const Pattern& pattern, std::uint32_t entry, std::string_view path) const {
    if (pattern.numbers) return entry >= pattern.first && entry <= pattern.last;
    return GlobMatch(pattern.text, path, caseSensitive_);
}

bool Selection::Selects(std::uint32_t entry, std::string_view path) {
    bool selected = patterns_.empty();
    for (Pattern& pattern : patterns_) {
        if (Matches(pattern, entry, path)) {
            pattern.matched = true;
            selected = true;
        } else if (!pattern.matched && pattern.anyFolder && !pattern.wouldMatchBelow) {
            pattern.wouldMatchBelow = GlobMatch("**/" + pattern.text, path, caseSensitive_);
        }
    }
    if (!selected) return false;
    for (const Pattern& exclude : excludes_)
        if (Matches(exclude, entry, path)) return false;
    return true;
}

std::vector<Selection::Unmatch> Selection::Unmatched() const {
    std::vector<Unmatch> unmatched;
    for (const Pattern& pattern : patterns_)
        if (!pattern.matched)
            unmatched.push_back({pattern.text, pattern.numbers, pattern.first, pattern.wouldMatchBelow});
    return unmatched;
}

}  // namespace quarrow::vdk
