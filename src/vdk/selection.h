// Which entries a command works on: the library's path patterns (quarrow/path_pattern.h)
// matched against the listed path, and "#N" or "#N-M" for entry numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::vdk {

class Selection {
public:
    // Raises CannotRun for a "#" argument that is no number or range, or a range that runs backwards.
    Selection(const std::vector<std::string>& patterns, const std::vector<std::string>& excludes, bool caseSensitive);

    // True when the entry is selected (all are when no pattern is given) and not
    // excluded. Remembers which patterns matched.
    bool Selects(std::uint32_t entry, std::string_view path);
    // A pattern that has matched nothing so far.
    struct Unmatch {
        std::string text;
        bool numbers = false;     // #N or #N-M
        std::uint32_t first = 0;  // its first number
        bool anyFolder = false;   // "**/" and the pattern would have matched
    };
    std::vector<Unmatch> Unmatched() const;
    bool Everything() const noexcept { return patterns_.empty(); }

private:
    struct Pattern {
        std::string text;
        bool numbers = false;
        std::uint32_t first = 0, last = 0;
        bool matched = false;
        bool anyFolder = false;        // no "/" in it, no leading "**"
        bool wouldMatchBelow = false;  // "**/" and it matches a path seen
    };
    static Pattern Parse(const std::string& text);
    bool Matches(const Pattern& pattern, std::uint32_t entry, std::string_view path) const;

    std::vector<Pattern> patterns_;
    std::vector<Pattern> excludes_;
    bool caseSensitive_;
};

}  // namespace quarrow::vdk
