/*
 * Answers the program's questions about paths and volumes on Windows. Text rules go to the shared
 * functions of windows_path_rules, with a lead-byte test that fits the encoding: the ANSI code
 * page's own, or none for UTF-8. The rest asks the system, and ForceFolders combines both to
 * create a chain of folders.
 */
#include "platform/paths.h"

#include <windows.h>

#include "platform/windows_path_rules.h"

namespace quarrow {
namespace {

// True only in double-byte ANSI code pages, where a trail byte can have the value of a backslash.
bool AnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

}  // namespace

const char kPathSeparator = '\\';

std::string RemoveExtension(std::string_view path) { return WindowsRemoveExtension(path, AnsiLeadByte); }

std::string NameListLineToRelativePath(std::string_view line) { return std::string(line); }

std::string FolderPart(std::string_view relativePath) { return WindowsFolderPart(relativePath, AnsiLeadByte); }

bool NamesADevice(std::string_view component) noexcept { return WindowsDeviceName(component); }

bool FileNamesIgnoreCase() noexcept { return true; }

// True when nothing is left of the last component once dots and spaces are ignored: "art\" and
// "art\.." name folders, "art\a.txt" does not.
bool NamesAFolder(std::string_view relativePath, bool utf8) {
    const std::string last = WindowsLastComponent(relativePath, utf8 ? NoLeadBytes : AnsiLeadByte);
    return last.find_first_not_of(". ") == std::string::npos;
}

// The limit of 255 counts UTF-16 units, not bytes: 100 characters of three UTF-8 bytes each are
// 300 bytes but 100 units, and fit.
bool NameTooLong(std::string_view component, bool utf8) {
    const int units = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, 0, component.data(),
                                          static_cast<int>(component.size()), nullptr, 0);
    return units > 255;
}

bool LeavesFolder(std::string_view component) noexcept { return WindowsLeavesFolder(component); }

std::vector<std::string> PathComponents(std::string_view relativePath, bool utf8) {
    return WindowsPathComponents(relativePath, utf8 ? NoLeadBytes : AnsiLeadByte);
}

std::optional<std::uint64_t> FreeBytesAt(const std::string& path) noexcept {
    ULARGE_INTEGER available{};
    // The first figure is what this user may still use, which a quota can make smaller than the
    // free space of the disk.
    if (!GetDiskFreeSpaceExA(path.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

bool OnReadOnlyFileSystem(const std::string& path) noexcept {
    // Asked of a handle to the folder: asking by the volume's root reads the
    // device, which needs rights that a user may not have.
    HANDLE folder =
        CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A folder that cannot be asked counts as writable, so false also means "not known".
    if (folder == INVALID_HANDLE_VALUE) return false;
    DWORD flags = 0;
    const bool known = GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0;
    CloseHandle(folder);
    return known && (flags & FILE_READ_ONLY_VOLUME) != 0;
}

bool FolderExists(const std::string& path) noexcept {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateFolder(const std::string& path) noexcept { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool ForceFolders(const std::string& path) noexcept {
    // Trailing backslashes are cut from this copy, except the one in "C:\". Otherwise the parent
    // of "a\b\" would be "a\b", the climb would create it, and the last step would fail because it
    // exists.
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
    if (folder.empty()) return false;
    if (FolderExists(folder)) return true;
    std::string parent = FolderPart(folder);
    // Parents first, from the outermost inward; a drive or a root ends the climb.
    if (!parent.empty() && parent != folder && parent.back() != ':' && parent.back() != '\\') ForceFolders(parent);
    // The parents' results are not checked, as a missing parent makes this call fail too. It is
    // also the last call made, so its error code is there for the caller to read. For "C:\a\b" the
    // climb makes "C:\a" first and stops at "C:\".
    return CreateFolder(folder);
}

}  // namespace quarrow
