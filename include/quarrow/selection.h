// Which entries a program works on: path patterns, "#N" or "#N-M" for entry
// numbers, excludes, and select arguments read from a file. Every program selects
// by these rules and says the same of a pattern that matched nothing.
//
// A pattern is read as people write paths for tar, rsync and .gitignore, then
// matched (quarrow/path_pattern.h) against the listed path:
//  - "\" is "/", as in the name lists;
//  - a pattern without "/" matches an entry's name, or a folder's, at any depth
//    ("*.bak", "north.map", "maps");
//  - one with "/" matches from the top, as does one that begins with "/" or "./"
//    ("maps/*.map", "/readme.txt": only the top folder's);
//  - a folder's path takes everything below it ("maps", "data/maps/");
//  - "**" crosses folders as before ("**/x.map", "maps/**").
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
    // True when no pattern is given: every entry is selected.
    bool TakesEverything() const noexcept { return patterns_.empty() && excludes_.empty(); }
    // A note for each pattern that has matched nothing so far, in the order given
    // ("nothing matches X", with why where it can be told), for an archive of
    // `entryCount` entries.
    std::vector<std::string> UnmatchedNotes(std::uint32_t entryCount) const;

private:
public:
    // A path pattern as read: the glob (quarrow/path_pattern.h) and where it applies.
    struct PathRule {
        std::string Glob;
        bool Anchored = false;    // from the top, else to a name at any depth
        bool FolderOnly = false;  // a trailing "/": a folder's path only
        bool Everything = false;  // "." or "/"
        bool Matches(std::string_view path, bool caseSensitive) const;
    };

private:
    struct Pattern {
        std::string Text;  // as given
        bool Numbers = false;
        std::uint32_t First = 0, Last = 0;
        PathRule Rule;
        bool Matched = false;
        std::string Unanchored;        // held to the top by a leading "/" or "./" alone: the pattern without it
        bool WouldMatchBelow = false;  // and that matches a path seen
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
// The same of a list's bytes (given on standard input, say).
std::vector<std::string> SelectArgumentsFromText(std::string_view text);

}  // namespace quarrow
