#include "quarrow/selection.h"

#include <algorithm>
#include <charconv>

#include "quarrow/failure.h"
#include "quarrow/name_list.h"
#include "quarrow/path_pattern.h"
#include "quarrow/wording.h"

namespace quarrow {
namespace {

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The path patterns that a pattern as people write it stands for (see selection.h).
void ReadAsPeopleWriteIt(const std::string& text, std::vector<std::string>& forms, std::string& unanchored) {
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    bool anchored = false;
    for (;;) {
        if (path.starts_with("./")) path.erase(0, 2);
        else if (path.starts_with("/")) path.erase(0, 1);
        else break;
        anchored = true;
    }
    bool folder = false;
    while (path.size() > 1 && path.ends_with("/")) {
        path.pop_back();
        folder = true;
    }
    if (path.empty() || path == ".") {
        forms = {"**"};  // the top folder: everything
        return;
    }
    // A leading "/" alone held it to the top: the hint for when it matches nothing.
    if (anchored && path.find('/') == std::string::npos) unanchored = path;
    const std::string from = anchored || path.find('/') != std::string::npos ? "" : "**/";
    if (!folder) forms.push_back(from + path);
    forms.push_back(from + path + "/**");
}

}  // namespace

Selection::Pattern Selection::Parse(const std::string& text) {
    Pattern pattern;
    pattern.Text = text;
    if (text.size() > 1 && text[0] == '#') {
        std::string_view range = std::string_view(text).substr(1);
        std::size_t dash = range.find('-');
        std::uint32_t first = 0, last = 0;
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
    ReadAsPeopleWriteIt(text, pattern.Forms, pattern.Unanchored);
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
    for (const std::string& form : pattern.Forms)
        if (GlobMatch(form, path, caseSensitive_)) return true;
    return false;
}

bool Selection::Selects(std::uint32_t entry, std::string_view path) {
    bool selected = patterns_.empty();
    for (Pattern& pattern : patterns_) {
        if (Matches(pattern, entry, path)) {
            pattern.Matched = true;
            selected = true;
        } else if (!pattern.Matched && !pattern.Unanchored.empty() && !pattern.WouldMatchBelow) {
            pattern.WouldMatchBelow = GlobMatch("**/" + pattern.Unanchored, path, caseSensitive_) ||
                                      GlobMatch("**/" + pattern.Unanchored + "/**", path, caseSensitive_);
        }
    }
    if (!selected) return false;
    for (const Pattern& exclude : excludes_)
        if (Matches(exclude, entry, path)) return false;
    return true;
}

std::vector<std::string> Selection::UnmatchedNotes(std::uint32_t entryCount) const {
    std::vector<std::string> notes;
    for (const Pattern& pattern : patterns_) {
        if (pattern.Matched) continue;
        std::string note = "nothing matches " + pattern.Text;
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
    } catch (const EFOpenError&) {
        Raise<EFOpenError>(CannotOpenMessage("file list", path));
    }
    return SelectArgumentsFromText(lines.Text());
}

std::vector<std::string> SelectArgumentsFromText(std::string_view text) {
    std::vector<std::string> arguments;
    for (std::string& line : SplitLines(text))
        if (!line.empty()) arguments.push_back(std::move(line));
    return arguments;
}

}  // namespace quarrow
