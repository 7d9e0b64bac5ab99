// Updating an archive: a new one written from the old, where some entries come
// from new files, some are removed, and the rest are copied as they lie. vdk update
// finds the new files in a folder by the name list's lines; the Python module's
// mode "a" names them entry by entry. Both plan here and write with WriteArchive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quarrow/opened_archive.h"
#include "quarrow/pack.h"

namespace quarrow {

// What changes, by entry number. Numbers past the old table's end add entries
// (those between stay absent).
struct UpdateChanges {
    std::vector<std::optional<std::string>> Files;  // the file to pack an entry from, where it changes
    std::vector<bool> Removed;                      // entries left absent
    std::vector<std::string> Labels;                // how notes name an entry's file, where not empty
};

struct UpdateCheck {
    unsigned Threads = 1;  // that check the old archive
    // Carry a damaged archive's sound entries over and leave the damaged out.
    bool Force = false;
    // How the caller's users ask for Force, for the refusal's words.
    std::string ForceOption = "--force";
};

struct UpdatePlan {
    PackPlan Plan;  // for WriteArchive, with the options of UpdatePackOptions
    // "#N name: kind: detail" for each problem that changes a damaged entry's bytes,
    // in table order (with "; left out" under Force).
    std::vector<std::string> Problems;
    std::uint64_t Bytes = 0;  // what the entries extract to, for a progress display
};

// The old archive is checked as vdk test checks it, and none of its damaged entries
// is ever copied: a damaged archive is refused with DamagedArchive unless Force. An
// entry with a file is packed from it unless the file holds exactly what the old
// entry holds (then copied after all); the others are copied as they lie.
UpdatePlan PlanUpdate(OpenedArchive& archive, const std::string& archivePath, const UpdateChanges& changes,
                      const UpdateCheck& check);

// The options that write an update's plan: the old archive as its base (checked,
// so not decoded again), its edition. The caller adds the output, level, threads.
PackOptions UpdatePackOptions(const OpenedArchive& archive, const std::string& archivePath);

// "A is damaged (N entries): nothing written (F carries over its sound entries)",
// with the problems found as its notes.
class DamagedArchive : public PackRefusal {
public:
    using PackRefusal::PackRefusal;
};

// vdk update's way to the changes: the files of a folder, found by the lines of a
// name list (a new one, or the archive's own), as vdk pack finds them.
struct FolderUpdateRequest {
    std::string Folder;                   // empty: no files, only removals
    std::optional<std::string> ListText;  // unset: the archive's own list
    std::string ListPath;                 // how to name the list in messages
    std::string NameEncoding;             // the list's character set, as the archive was opened with
    std::vector<std::string> Selects;     // only these entries' files are looked at (none: all)
    std::vector<std::string> Excludes;
    std::vector<std::string> Removes;  // patterns of the entries to leave absent
    bool CaseSensitive = false;
};

struct FolderUpdate {
    UpdateChanges Changes;
    // "FILE is left out: why" for each file of the folder that no entry takes, in path order.
    std::vector<std::string> NotTaken;
    // By entry number: "#N name: from FILE" for an entry that has a file, else empty.
    std::vector<std::string> Taken;
    // The notes for select and remove patterns that took nothing, in that order.
    std::vector<std::string> Unmatched;
};

// Raises EPackError for a folder that is not there, a demo or PC archive with no
// name list to find the files by, or a list line that leaves the folder.
FolderUpdate ChangesFromFolder(OpenedArchive& archive, const std::string& archivePath,
                               const FolderUpdateRequest& request);

}  // namespace quarrow
