// Path and folder routines, by the platform's file system conventions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

// The separator that joins the output folder and a relative name.
extern const char kPathSeparator;

// The archive path without its extension: cut at the last period unless a folder
// separator comes after it.
std::string RemoveExtension(std::string_view path);

// A name list line as a relative path in the platform's own form.
std::string NameListLineToRelativePath(std::string_view line);

// The folder part of a relative path from NameListLineToRelativePath (empty when none).
std::string FolderPart(std::string_view relativePath);

// The components of a relative path from NameListLineToRelativePath, without the
// empty ones and ".", outermost first (either separator on Windows, where `utf8`
// says the bytes are UTF-8 rather than in the system's code page).
std::vector<std::string> PathComponents(std::string_view relativePath, bool utf8 = false);

// The first `count` components joined with "/", the form listings show (all of
// them when count is past the end).
std::string JoinComponents(const std::vector<std::string>& components, std::size_t count = ~std::size_t{0});

// True for a path component that names the folder above: "..", and on Windows any
// component of dots and spaces with two dots or more (the system trims trailing
// dots and spaces, so ".. " is "..").
bool LeavesFolder(std::string_view component) noexcept;

// True where the system's file systems take names that differ in case alone for
// one file (Windows); false where they are two files (Linux and other POSIX systems).
bool FileNamesIgnoreCase() noexcept;

// True for a relative path whose last component can be no file's name: empty (the
// path ends in a separator) or "." (on Windows any run of dots and spaces, which
// the system trims away). Such a path names a folder.
bool NamesAFolder(std::string_view relativePath, bool utf8 = false);

// True for a component longer than the system's file names may be (255 bytes on
// Linux, 255 UTF-16 units on Windows).
bool NameTooLong(std::string_view component, bool utf8 = false);

// True for a path component that the system takes for a device rather than a file.
bool NamesADevice(std::string_view component) noexcept;

// Folder + separator + name.
std::string JoinPath(std::string_view folder, std::string_view name);

// The bytes an unprivileged writer may still put on the file system that holds the
// existing `path`; nothing when the system cannot say.
std::optional<std::uint64_t> FreeBytesAt(const std::string& path) noexcept;

// True when the existing `path` lies on a file system mounted read-only.
bool OnReadOnlyFileSystem(const std::string& path) noexcept;

// True only for an existing folder (not for a file of that name).
bool FolderExists(const std::string& path) noexcept;
// Creates one folder; its parent must exist.
bool CreateFolder(const std::string& path) noexcept;
// Creates a folder with all its missing parents, outermost first.
bool ForceFolders(const std::string& path) noexcept;

}  // namespace quarrow
