// The name list: the lines of a text file, read as bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

// Splits text into lines: a line ends at CR, LF or NUL; after it one CR and then
// one LF are passed over; a NUL ends the text; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

class StringList {
public:
    // Loads the whole file. Raises EFOpenError "Cannot open file %s" with the path as given.
    void LoadFromFile(const std::string& path);

    std::size_t Count() const noexcept { return lines_.size(); }
    // Line `index`; raises EStringListError "List index out of bounds (%d)" past the end.
    const std::string& Item(std::size_t index) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace quarrow
