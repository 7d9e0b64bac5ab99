#include "quarrow/selection.h"

#include <algorithm>
#include <charconv>

#include "quarrow/failure.h"
#include "quarrow/name_list.h"
#include "quarrow/path_pattern.h"
#include "quarrow/wording.h"

namespace quarrow {
namespace {

// The whole text must be a number: from_chars stops at the first other character, so "5x" fails on
// the end check, and a value beyond 32 bits fails with an error.
bool ParseNumber(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads a pattern as people write it (see selection.h) into `rule`.
void ReadAsPeopleWriteIt(const std::string& text, Selection::PathRule& rule, std::string& unanchored) {
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    bool anchored = false;
    // Loops because the prefixes can be mixed or repeated: "/./a" and ".//a" both come down to
    // "a".
    for (;;) {
        if (path.starts_with("./")) path.erase(0, 2);
        else if (path.starts_with("/")) path.erase(0, 1);
        else break;
        anchored = true;
    }
    while (path.size() > 1 && path.ends_with("/")) {
        path.pop_back();
        rule.FolderOnly = true;
    }
    if (path.empty() || path == ".") {
        rule.Everything = true;  // the top folder
        return;
    }
    // Looked for after the trailing slashes are gone, so "docs/" remains a name that may match at
    // any depth, while "docs/old" is held to the top.
    const bool slash = path.find('/') != std::string::npos;
    // A leading "/" alone held it to the top: the hint for when it matches nothing.
    if (anchored && !slash) unanchored = path;
    rule.Anchored = anchored || slash;
    rule.Glob = std::move(path);
}

}  // namespace

// A name pattern matches any component of the path (a folder's takes what is below
// it); one from the top matches the whole path or a folder on the way to it.
bool Selection::PathRule::Matches(std::string_view path, bool caseSensitive) const {
    if (Everything) return true;
    // Each turn ends at the next slash. For "a/b/c.txt" an anchored rule tries "a", "a/b" and
    // "a/b/c.txt"; any other tries "a", "b" and "c.txt". FolderOnly skips the last turn, which is
    // the entry's own name.
    for (std::size_t start = 0, slash; start <= path.size(); start = slash + 1) {
        slash = path.find('/', start);
        const bool last = slash == std::string_view::npos;
        if (last) slash = path.size();
        if (!(last && FolderOnly)) {
            const std::string_view part = Anchored ? path.substr(0, slash) : path.substr(start, slash - start);
            if (GlobMatch(Glob, part, caseSensitive)) return true;
        }
        if (last) break;
    }
    return false;
}

Selection::Pattern Selection::Parse(const std::string& text) {
    Pattern pattern;
    pattern.Text = text;
    // A lone "#" is not a number and goes on as a path pattern.
    if (text.size() > 1 && text[0] == '#') {
        std::string_view range = std::string_view(text).substr(1);
        std::size_t dash = range.find('-');
        std::uint32_t first = 0, last = 0;
        // A single number fills both ends, so "#5" is the range 5 to 5. An empty end, as in "#5-",
        // is refused by ParseNumber.
        bool ok = dash == std::string_view::npos
                      ? ParseNumber(range, first) && ParseNumber(range, last)
                      : ParseNumber(range.substr(0, dash), first) && ParseNumber(range.substr(dash + 1), last);
        if (!ok)
            Raise<EBadArgument>(text +
                                ": '#' begins an entry number or a range (#5, #10-20); for a name that begins "
                                "with '#', write [#]" +
                                text.substr(1));
        if (first > last)
            Raise<EBadArgument>(text + ": a range runs upwards (#" + std::to_string(last) + "-" +
                                std::to_string(first) + ")");
        pattern.Numbers = true;
        pattern.First = first;
        pattern.Last = last;
        return pattern;
    }
    ReadAsPeopleWriteIt(text, pattern.Rule, pattern.Unanchored);
    return pattern;
}

Selection::Selection(const std::vector<std::string>& patterns, const std::vector<std::string>& excludes,
                     bool caseSensitive)
    : caseSensitive_(caseSensitive) {
    for (const auto& text : patterns) patterns_.push_back(Parse(text));
    for (const auto& text : excludes) excludes_.push_back(Parse(text));
}

bool Selection::Matches(const Pattern& pattern, std::uint32_t entry, std::string_view path) const {
    if (pattern.Numbers) return entry >= pattern.First && entry <= pattern.Last;
    return pattern.Rule.Matches(path, caseSensitive_);
}

bool Selection::Selects(std::uint32_t entry, std::string_view path) {
    // Without patterns everything is selected, and only the excludes can take an entry away.
    bool selected = patterns_.empty();
    // Does not stop at the first match: each pattern needs its own mark, or UnmatchedNotes would
    // report a later one that matched the same entry.
    for (Pattern& pattern : patterns_) {
        if (Matches(pattern, entry, path)) {
            pattern.Matched = true;
            selected = true;
        } else if (!pattern.Matched && !pattern.Unanchored.empty() && !pattern.WouldMatchBelow) {
            // Tries the name without its leading slash, only until the pattern matches or the hint
            // is known.
            const PathRule anywhere{pattern.Unanchored};
            pattern.WouldMatchBelow = anywhere.Matches(path, caseSensitive_);
        }
    }
    if (!selected) return false;
    // Comes after the marks are set, so a pattern whose entries are all excluded still counts as
    // matched.
    for (const Pattern& exclude : excludes_)
        if (Matches(exclude, entry, path)) return false;
    return true;
}

std::vector<std::string> Selection::UnmatchedNotes(std::uint32_t entryCount) const {
    std::vector<std::string> notes;
    for (const Pattern& pattern : patterns_) {
        if (pattern.Matched) continue;
        std::string note = "nothing matches " + pattern.Text;
        // A range that starts past the table is answered with the table's span. One that starts
        // inside it met no entry that was offered to Selects.
        if (pattern.Numbers && pattern.First >= entryCount) note += ": " + TableSpan(entryCount);
        else if (pattern.Numbers) note += ": absent entries only";
        else if (pattern.WouldMatchBelow)
            note += " (held to the top folder: " + pattern.Unanchored + " would match below it)";
        notes.push_back(std::move(note));
    }
    return notes;
}

std::vector<std::string> SelectArgumentsFromFile(const std::string& path) {
    NameList lines;
    try {
        lines = NameList::ReadInOrder(path);
    } catch (const EFOpenError& failure) {
        RaiseSystem<EFOpenError>(failure.SystemCode(), failure.SystemPath(), CannotOpenMessage("file list", path));
    }
    return SelectArgumentsFromText(lines.Text());
}

std::vector<std::string> SelectArgumentsFromText(std::string_view text) {
    std::vector<std::string> arguments;
    // Blank lines must go: Parse reads an empty text as the top folder, so one of them would
    // select everything.
    for (std::string& line : SplitLines(text))
        if (!line.empty()) arguments.push_back(std::move(line));
    return arguments;
}

}  // namespace quarrow
