/*
 * Splits the text of a name list into lines and joins them again. A line's index is its entry's
 * number, so blank lines are kept: dropping one would shift every name after it.
 */
#include "quarrow/name_list.h"

#include "platform/file_stream.h"
#include "quarrow/failure.h"

namespace quarrow {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    auto endsLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    // A NUL ends the whole text, not just its line. A break at the very end adds no empty last
    // line.
    while (at < text.size() && text[at] != '\0') {
        std::size_t end = at;
        while (end < text.size() && !endsLine(text[end])) ++end;
        lines.emplace_back(text.substr(at, end - at));
        at = end;
        // CR, LF and CR LF each count as one break, so "a\r\n\r\nb" gives "a", "" and "b".
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

NameList NameList::LoadFromFile(const std::string& path) {
    auto file = FileStream::OpenRead(path, /*othersMayRead=*/true);
    std::string text;
    OrOutOfMemory([&] { text.resize(file->Size()); });
    // Cuts off the tail if fewer bytes were read than the size promised.
    text.resize(file->Read(text.data(), text.size()));
    return NameList(OrOutOfMemory([&] { return SplitLines(text); }));
}

NameList NameList::ReadInOrder(const std::string& path) {
    const std::string text = FileStream::ReadInOrder(path);
    return NameList(OrOutOfMemory([&] { return SplitLines(text); }));
}

std::string NameList::Text() const {
    std::string text;
    for (const std::string& line : lines_) text.append(line).append("\r\n");
    return text;
}

const std::string& NameList::Line(std::size_t index) const {
    if (index >= lines_.size()) Raise<EStringListError>("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[index];
}

}  // namespace quarrow
