/*
 * Parses the arguments into patterns once, in the constructor, and then tests entries against them
 * one at a time. Parse tells number ranges from path patterns, and Matches applies either kind.
 * Selects also marks on the patterns what it has seen, so Unmatched is meaningful only after the
 * entries have gone through Selects.
 */
#include "selection.h"

#include <charconv>

#include "quarrow/path_pattern.h"

#include "session.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    // For an unsigned value from_chars takes no sign or leading space and reports overflow as an
    // error; the end check then refuses trailing text, so 12x fails.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

Selection::Pattern Selection::Parse(const std::string& text) {
    Pattern pattern;
    pattern.text = text;
    // A pattern with no folder in it may be meant for a file in any folder.
    pattern.anyFolder = text.find('/') == std::string::npos && text.rfind("**", 0) != 0;
    // A lone # stays a path pattern.
    if (text.size() > 1 && text[0] == '#') {
        std::string_view range = std::string_view(text).substr(1);
        std::size_t dash = range.find('-');
        std::uint32_t first = 0, last = 0;
        // Without a dash the same digits fill both ends, so #5 is the range 5 to 5. In #5- the
        // second part is empty, which ParseNumber refuses.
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
        // #5 holds no slash, so the folder test above had set this.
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
    // There is no early exit: a matching pattern that was skipped here would later be reported as
    // unmatched.
    for (Pattern& pattern : patterns_) {
        if (Matches(pattern, entry, path)) {
            pattern.matched = true;
            selected = true;
        } else if (!pattern.matched && pattern.anyFolder && !pattern.wouldMatchBelow) {
            pattern.wouldMatchBelow = GlobMatch("**/" + pattern.text, path, caseSensitive_);
        }
    }
    if (!selected) return false;
    // Excludes are tried after the marking, so a pattern whose entries are all excluded still
    // counts as matched.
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
