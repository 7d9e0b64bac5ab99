// Which entries a program works on: the path patterns (quarrow/path_pattern.h)
// matched against the listed path, "#N" or "#N-M" for entry numbers, excludes, and
// select arguments read from a file. Every program selects by these rules and says
// the same of a pattern that matched nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

class Selection {
public:
    // Everything.
    Selection() = default;
    // Raises EBadArgument for a "#" argument that is no number or range, or a range
    // that runs backwards.
    Selection(const std::vector<std::string>& patterns, const std::vector<std::string>& excludes, bool caseSensitive);

    // True when the entry is selected (all are when no pattern is given) and not
    // excluded. Remembers which patterns matched.
    bool Selects(std::uint32_t entry, std::string_view path);
    // A note for each pattern that has matched nothing so far, in the order given
    // ("nothing matches X", with why where it can be told), for an archive of
    // `entryCount` entries.
    std::vector<std::string> UnmatchedNotes(std::uint32_t entryCount) const;

private:
    struct Pattern {
        std::string Text;
        bool Numbers = false;
        std::uint32_t First = 0, Last = 0;
        bool Matched = false;
        bool AnyFolder = false;        // no "/" in it, no leading "**"
        bool WouldMatchBelow = false;  // "**/" and it matches a path seen
    };
    static Pattern Parse(const std::string& text);
    bool Matches(const Pattern& pattern, std::uint32_t entry, std::string_view path) const;

    std::vector<Pattern> patterns_;
    std::vector<Pattern> excludes_;
    bool caseSensitive_ = false;
};

// The select arguments in a file, one a line (empty lines aside), by the name list's
// line rule. Raises EFOpenError "cannot open file list PATH: why".
std::vector<std::string> SelectArgumentsFromFile(const std::string& path);

}  // namespace quarrow
