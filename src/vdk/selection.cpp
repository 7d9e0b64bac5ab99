#include "selection.h"

#include <charconv>

namespace quarrow::vdk {
namespace {

char Fold(char c, bool caseSensitive) {
    return !caseSensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A bracket expression at pattern[at] ('[' ... ']'): whether it takes c, and where
// it ends. An unclosed '[' is an ordinary character.
bool BracketTakes(std::string_view pattern, std::size_t& at, char c, bool caseSensitive, bool& valid) {
    std::size_t i = at + 1;
    bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negate) ++i;
    bool taken = false;
    bool first = true;
    for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        char low = pattern[i];
        char high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = pattern[i + 2];
            i += 3;
        } else {
            ++i;
        }
        char folded = Fold(c, caseSensitive);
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
        if (c == '?') return path_[s] != '/' && Match(p + 1, s + 1);
        if (c == '[') {
            std::size_t end = p;
            bool valid = false;
            bool taken = BracketTakes(pattern_, end, path_[s], caseSensitive_, valid);
            if (valid) return taken && Match(end, s + 1);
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
    if (text.size() > 1 && text[0] == '#') {
        std::string_view range = std::string_view(text).substr(1);
        std::size_t dash = range.find('-');
        std::uint32_t first = 0, last = 0;
        bool ok = dash == std::string_view::npos
                      ? ParseNumber(range, first) && ParseNumber(range, last)
                      : ParseNumber(range.substr(0, dash), first) && ParseNumber(range.substr(dash + 1), last);
        if (ok && first <= last) {
            pattern.numbers = true;
            pattern.first = first;
            pattern.last = last;
        }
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
        }
    }
    if (!selected) return false;
    for (const Pattern& exclude : excludes_)
        if (Matches(exclude, entry, path)) return false;
    return true;
}

std::vector<std::string> Selection::Unmatched() const {
    std::vector<std::string> unmatched;
    for (const Pattern& pattern : patterns_)
        if (!pattern.matched) unmatched.push_back(pattern.text);
    return unmatched;
}

}  // namespace quarrow::vdk
