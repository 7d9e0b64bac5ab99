// The name list: line i is the relative path of entry i of a demo or PC archive.
//
// A list is plain bytes. A line ends at CR, LF or NUL; after it one CR and then one
// LF are passed over; a NUL ends the text; a line end at the very end adds no empty
// line. Every other byte, blanks at either end included, belongs to the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

std::vector<std::string> SplitLines(std::string_view text);

class NameList {
public:
    NameList() = default;
    explicit NameList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Reads the whole file (shared for reading on Windows). Raises EFOpenError
    // "Cannot open file %s" with the path as given.
    static NameList LoadFromFile(const std::string& path);
    // Reads the file as it comes, from start to end: a pipe or a FIFO too (a list
    // from a shell's <(...)), since a list needs no positioning. Raises EFOpenError
    // "Cannot open file %s".
    static NameList ReadInOrder(const std::string& path);
    static NameList FromText(std::string_view text) { return NameList(SplitLines(text)); }

    std::size_t Count() const noexcept { return lines_.size(); }
    // Raises EStringListError "List index out of bounds (%d)" at or past Count().
    const std::string& Line(std::size_t index) const;
    const std::vector<std::string>& Lines() const noexcept { return lines_; }
    // The list as a file holds it: every line ended by CR LF.
    std::string Text() const;

private:
    std::vector<std::string> lines_;
};

}  // namespace quarrow
