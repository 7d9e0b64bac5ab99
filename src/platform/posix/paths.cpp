/*
 * Edits path text and asks the file system a few questions, for a system where '/' alone separates
 * names and case counts. The text functions work on the bytes and never touch the disk; the
 * queries turn a failed system call into false or nullopt.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace quarrow {

const char kPathSeparator = '/';

std::string RemoveExtension(std::string_view path) {
    // Whichever of '.' and '/' comes last decides: "maps/x.tar.gz" becomes "maps/x.tar", while
    // "v1.2/readme" has '/' last and stays whole.
    auto found = path.find_last_of("./");
    if (found != std::string_view::npos && path[found] == '.') return std::string(path.substr(0, found));
    return std::string(path);
}

std::string NameListLineToRelativePath(std::string_view line) {
    std::string relative(line);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return relative;
}

std::string FolderPart(std::string_view relativePath) {
    auto last = relativePath.rfind('/');
    if (last == std::string_view::npos) return {};
    return std::string(relativePath.substr(0, last));
}

bool NamesADevice(std::string_view) noexcept { return false; }

bool FileNamesIgnoreCase() noexcept { return false; }

bool NamesAFolder(std::string_view relativePath, bool /*utf8: bytes alike*/) {
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the last
    // component.
    const std::string_view last = relativePath.substr(relativePath.rfind('/') + 1);
    return last.empty() || last == ".";
}

bool NameTooLong(std::string_view component, bool /*utf8: bytes alike*/) { return component.size() > NAME_MAX; }

bool LeavesFolder(std::string_view component) noexcept { return component == ".."; }

std::vector<std::string> PathComponents(std::string_view relativePath, bool /*utf8: bytes alike*/) {
    std::vector<std::string> components;
    std::size_t start = 0;
    // "maps//./x/" gives "maps" and "x"; a ".." is kept, so the caller can test it with
    // LeavesFolder.
    while (start <= relativePath.size()) {
        std::size_t end = relativePath.find('/', start);
        if (end == std::string_view::npos) end = relativePath.size();
        std::string_view component = relativePath.substr(start, end - start);
        if (!component.empty() && component != ".") components.emplace_back(component);
        start = end + 1;
    }
    return components;
}

std::optional<std::uint64_t> FreeBytesAt(const std::string& path) noexcept {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes open to unprivileged users; widening it first keeps
    // the product in 64 bits.
    return std::uint64_t{info.f_bavail} * info.f_frsize;
}

bool OnReadOnlyFileSystem(const std::string& path) noexcept {
    struct statvfs info {};
    return ::statvfs(path.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

bool FolderExists(const std::string& path) noexcept {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolder(const std::string& path) noexcept { return ::mkdir(path.c_str(), 0777) == 0; }

bool ForceFolders(const std::string& path) noexcept {
    if (path.empty()) return false;
    // Each prefix that ends before a separator is a folder on the way down.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string prefix = path.substr(0, at);
        // A failure here needs no check of its own: with a level missing, the last line fails too.
        if (!FolderExists(prefix)) CreateFolder(prefix);
    }
    // For "a/b/" the loop has already made "a/b", so the existence test succeeds.
    return FolderExists(path) || CreateFolder(path);
}

}  // namespace quarrow
