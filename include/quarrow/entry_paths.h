// Where an entry goes below the output folder.
//
// Demo and PC entries: line i of the name list ("\" or "/" between folders), or
// "i.xxx" for an empty line. Mac shareware entries: the entry number and an
// extension chosen by the entry's length, number and first four bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow {

enum class PathSafety : std::uint8_t {
    Safe,
    LeavesFolder,  // a ".." component
    NamesDevice,   // a component that the system takes for a device (Windows)
};

struct EntryPath {
    std::string Relative;  // in the system's own form, to join below the output folder
    std::string Display;   // the same with "/" between folders, for listings
    PathSafety Safety = PathSafety::Safe;
};

// The path of a demo or PC entry from its name list line.
EntryPath PcEntryPath(std::string_view line, std::uint32_t entry);
// The path of a Mac shareware entry: the number and the extension.
EntryPath MacEntryPath(std::uint32_t entry, std::string_view extension);

// Raises EUnsafePath "Name list line %d leaves the output folder: %s" or
// "Name list line %d names a device: %s" for a path that is not Safe, %d being
// the entry's number, as a full run reports it.
void RequireSafe(const EntryPath& path, std::uint32_t entry, std::string_view line);
// The message RequireSafe raises (empty for a safe path); with `countFromOne`, as
// the library's programs say it, by the line's number as an editor counts it:
// "Name list line %d (entry %d) ...".
std::string UnsafeMessage(PathSafety safety, std::uint32_t entry, std::string_view line, bool countFromOne = false);

// Why no file can be written at a safe demo or PC entry's path (in the system's
// form, UTF-8 where `utf8` says so), or empty when one can: a line that ends in a
// folder separator or "." names a folder (a full run stops there, unable to create
// the file), and a component may be longer than the system's file names allow.
// "Name list line %d (entry %d) names a folder, not a file: %s" or
// "Name list line %d (entry %d) has a name longer than the system allows: %s".
std::string UnwritableMessage(std::string_view relativePath, bool utf8, std::uint32_t entry, std::string_view line);

// The extensions a Mac shareware entry can get.
inline constexpr std::array<std::string_view, 6> MacExtensions = {".xxx", ".img", ".fog", ".ter", ".til", ".snd"};

// One of MacExtensions: each test that holds replaces
// the choice before it. Looks at no byte at or past `length` (bytes holds at least
// min(length, 4)).
std::string GuessExtension(std::uint32_t entry, const std::uint8_t* bytes, std::uint32_t length);

// The output folder of an archive: its path without the extension (cut at the last
// period unless a folder separator follows it); "." when that leaves nothing.
std::string OutputFolderFor(const std::string& archivePath);

}  // namespace quarrow
