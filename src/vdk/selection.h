// Which entries a command works on: shell-style patterns matched against the
// listed path ("*" within one folder, "**" across folders, "?", "[...]"), ASCII
// case-insensitive unless asked otherwise, and "#N" or "#N-M" for entry numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::vdk {

bool GlobMatch(std::string_view pattern, std::string_view path, bool caseSensitive);

class Selection {
public:
    Selection(const std::vector<std::string>& patterns, const std::vector<std::string>& excludes, bool caseSensitive);

    // True when the entry is selected (all are when no pattern is given) and not
    // excluded. Remembers which patterns matched.
    bool Selects(std::uint32_t entry, std::string_view path);
    // The patterns that have matched nothing so far.
    std::vector<std::string> Unmatched() const;
    bool Everything() const noexcept { return patterns_.empty(); }

private:
    struct Pattern {
        std::string text;
        bool numbers = false;
        std::uint32_t first = 0, last = 0;
        bool matched = false;
    };
    static Pattern Parse(const std::string& text);
    bool Matches(const Pattern& pattern, std::uint32_t entry, std::string_view path) const;

    std::vector<Pattern> patterns_;
    std::vector<Pattern> excludes_;
    bool caseSensitive_;
};

}  // namespace quarrow::vdk
