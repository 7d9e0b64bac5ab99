#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <windows.h>

namespace quarrow {
namespace {

// The positions of the bytes that are characters of their own or lead bytes: in a
// double-byte code page the byte after a lead byte is never a separator.
template <class Visit>
void ForEachCharacterStart(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        visit(i);
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ++i;
    }
}

std::size_t LastOf(std::string_view text, std::string_view characters) {
    std::size_t last = std::string_view::npos;
    ForEachCharacterStart(text, [&](std::size_t i) {
        if (characters.find(text[i]) != std::string_view::npos) last = i;
    });
    return last;
}

}  // namespace

const char kPathSeparator = '\\';

std::string RemoveExtension(std::string_view path) {
    // A forward slash is an ordinary character here.
    auto found = LastOf(path, ".\\:");
    if (found != std::string_view::npos && path[found] == '.') return std::string(path.substr(0, found));
    return std::string(path);
}

std::string NameListLineToRelativePath(std::string_view line) { return std::string(line); }

std::string FolderPart(std::string_view relativePath) {
    auto found = LastOf(relativePath, "\\:");
    if (found == std::string_view::npos) return {};
    // A separating backslash is dropped; a colon, a leading backslash, or one after
    // a colon or another backslash stays.
    if (found > 0 && relativePath[found] == '\\' && relativePath[found - 1] != ':' && relativePath[found - 1] != '\\')
        return std::string(relativePath.substr(0, found));
    return std::string(relativePath.substr(0, found + 1));
}

bool NamesADevice(std::string_view component) noexcept {
    // CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with any extension and in any case.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper(base);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
           upper[3] <= '9';
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    joined += kPathSeparator;
    joined.append(name);
    return joined;
}

bool FolderExists(const std::string& path) noexcept {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateFolder(const std::string& path) noexcept { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool ForceFolders(const std::string& path) noexcept {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
    if (folder.empty()) return false;
    if (FolderExists(folder)) return true;
    std::string parent = FolderPart(folder);
    // Parents first, from the outermost inward; a drive or a root ends the climb.
    if (!parent.empty() && parent != folder && parent.back() != ':' && parent.back() != '\\') ForceFolders(parent);
    return CreateFolder(folder);
}

}  // namespace quarrow
