/*
 * Applies Windows path rules to plain byte strings without asking the system. The scanning
 * functions walk from left to right and step over the byte after a lead byte, so that a trail byte
 * equal to a backslash does not split a name. The tests for device names and for leaving a folder
 * look at one component, already split off.
 */
#include "platform/windows_path_rules.h"

#include <algorithm>
#include <cctype>

namespace quarrow {
namespace {

// Searches forward although it wants the last match, because a trail byte can only be told from a
// separator by the byte before it. In Shift-JIS, 83 5C is one character whose second byte looks
// like a backslash.
std::size_t LastOf(std::string_view text, std::string_view characters, LeadBytePredicate isLeadByte) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (characters.find(text[i]) != std::string_view::npos) last = i;
        if (isLeadByte(static_cast<unsigned char>(text[i]))) ++i;  // its trail byte is no separator
    }
    return last;
}

}  // namespace

bool NoLeadBytes(unsigned char) { return false; }

// Searching for all three characters at once settles which comes last: "a\b.txt" gives "a\b",
// while "a.b\c" ends at the backslash and stays whole.
std::string WindowsRemoveExtension(std::string_view path, LeadBytePredicate isLeadByte) {
    auto found = LastOf(path, ".\\:", isLeadByte);
    if (found != std::string_view::npos && path[found] == '.') return std::string(path.substr(0, found));
    return std::string(path);
}

// "a\b" gives "a", "C:\a" gives "C:\", "C:a" gives "C:" and a bare name gives an empty string.
std::string WindowsFolderPart(std::string_view path, LeadBytePredicate isLeadByte) {
    auto found = LastOf(path, "\\:", isLeadByte);
    if (found == std::string_view::npos) return {};
    if (found > 0 && path[found] == '\\' && path[found - 1] != ':' && path[found - 1] != '\\')
        return std::string(path.substr(0, found));
    return std::string(path.substr(0, found + 1));
}

// "..", "..." and ". ." count; "." and an empty component do not, as they hold fewer than two
// dots.
bool WindowsLeavesFolder(std::string_view component) {
    if (component.find_first_not_of(". ") != std::string_view::npos) return false;
    return std::count(component.begin(), component.end(), '.') >= 2;
}

std::vector<std::string> WindowsPathComponents(std::string_view path, LeadBytePredicate isLeadByte) {
    std::vector<std::string> components;
    std::string current;
    auto finish = [&] {
        // ".." is kept as a component, so a caller can still see it: "a\.\b/../c" gives a, b, ..
        // and c.
        if (!current.empty() && current != ".") components.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' || path[i] == '/') {
            finish();
            continue;
        }
        current += path[i];
        // The trail byte is copied unseen, and the bounds test covers a path that ends in a lead
        // byte.
        if (isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) current += path[++i];
    }
    finish();
    return components;
}

// Unlike WindowsPathComponents this keeps "." and gives an empty string after a closing separator,
// which is how a folder path can be told.
std::string WindowsLastComponent(std::string_view path, LeadBytePredicate isLeadByte) {
    std::string last;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' || path[i] == '/') {
            last.clear();
            continue;
        }
        last += path[i];
        if (isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) last += path[++i];
    }
    return last;
}

bool WindowsDeviceName(std::string_view component) {
    // Cuts at the first period, not the last, so "nul.tar.gz" is tested as "nul". Spaces before it
    // go as well, so "con .txt" counts as "con".
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper(base);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // Exactly four characters with a digit from 1 to 9: "com1" matches, "COM0" and "COM10" do not.
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace quarrow
