/*
 * Opens an archive from a file or a given source, finds the name list that goes with it, and
 * answers for its entries. Both constructors end in Open, which refuses an empty file, an unknown
 * layout or an unknown character set before it reads a list and makes the ArchiveListing. That
 * listing then serves Entries, Select and Find: the full list is made once and kept, while Select
 * lists anew at each call. Open also sets looked_ and namesPath_, from which NameListNote words
 * its message.
 */
#include "quarrow/opened_archive.h"

#include <filesystem>

#include "quarrow/failure.h"
#include "quarrow/path_pattern.h"
#include "quarrow/wording.h"

namespace quarrow {
namespace {

Archive OpenFile(const std::string& path) {
    std::unique_ptr<ArchiveSource> source;
    try {
        // Several programs may read one archive at once (a mount and a list, say).
        source = OpenArchiveFile(path, /*othersMayRead=*/true);
    } catch (const EFOpenError& failure) {
        // Raised again with the same system code and path, so that a caller can still tell the
        // cause; the wording now names the archive.
        RaiseSystem<EFOpenError>(failure.SystemCode(), failure.SystemPath(), CannotOpenMessage("archive", path));
    }
    return Archive::OpenExplained(std::move(source), path);
}

// The file named `name` in `folder` ("" for the current one), or else one whose
// name differs from it in case alone ("retail.txt", "RETAIL.TXT": copied media
// change the case of names), the first in name order.
std::optional<std::filesystem::path> FileInFolder(const std::string& folder, const std::string& name) {
    std::error_code error;
    const std::filesystem::path exact =
        folder.empty() ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
    // The error_code form answers false for a missing or unreadable path instead of throwing, and
    // the search by case goes on.
    if (std::filesystem::is_regular_file(exact, error)) return exact;
    std::optional<std::filesystem::path> found;
    const std::string wanted = AsciiLower(name);
    // A folder that cannot be read ends the loop through `error`, leaving whatever was found so
    // far.
    for (auto it = std::filesystem::directory_iterator(folder.empty() ? "." : folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path candidate = it->path().filename();
        if (AsciiLower(candidate.string()) != wanted || !it->is_regular_file(error)) continue;
        // Directory order is unspecified, so the smallest name is kept: of "Retail.txt" and
        // "RETAIL.TXT" the second wins, as capitals sort before small letters.
        if (!found || candidate < found->filename())
            found = folder.empty() ? candidate : std::filesystem::path(folder) / candidate;
    }
    return found;
}

// The edition's list in `folder` (empty: the current one), then in the current folder.
std::optional<std::string> FindList(const std::string& folder, Edition edition) {
    const std::string file(NameListFileName(edition));
    if (!folder.empty())
        if (auto beside = FileInFolder(folder, file)) return beside->string();
    if (auto here = FileInFolder("", file)) return here->string();
    return std::nullopt;
}

}  // namespace

OpenedArchive::OpenedArchive(const std::string& path, const ArchiveOptions& options)
    : archive_(OpenFile(path)), readers_(archive_) {
    // A bare file name has an empty parent path, and FindList then looks in the current folder
    // alone.
    Open(path, options, std::filesystem::path(path).parent_path().string());
}

OpenedArchive::OpenedArchive(std::unique_ptr<ArchiveSource> source, const std::string& name,
                             const ArchiveOptions& options)
    : archive_(Archive::OpenExplained(std::move(source), name)), readers_(archive_) {
    // A source brings no folder with it, so a list is searched for in the current one; `name`
    // serves the messages.
    Open(name, options, "");
}

OpenedArchive::~OpenedArchive() = default;

void OpenedArchive::Open(const std::string& name, const ArchiveOptions& options, const std::string& folder) {
    // Any four bytes read as a demo's count; none at all are no archive.
    if (archive_.Size() == 0) Raise<ERangeError>(name + ": an empty file is no archive");
    if (!archive_.LayoutKnown()) Raise<ELayoutUnknown>(Archive::LayoutUnknownMessage(name));
    // Refused here because ArchiveListing would drop an unknown set without a word.
    if (!options.NameEncoding.empty() && !CharacterSetKnown(options.NameEncoding))
        Raise<EBadArgument>("unknown character set " + options.NameEncoding);
    std::optional<NameList> names;
    // A Mac archive takes no list, even where the options give one.
    if (archive_.Edition() != Edition::EditionMacShareware) {
        std::optional<std::string> file;
        switch (options.Names) {
        case NamesFrom::Find:
            file = FindList(folder, archive_.Edition());
            // Set where a search found nothing, which lets NameListNote tell that case from a
            // caller who wanted no list.
            looked_ = !file;
            break;
        case NamesFrom::File: file = options.NameListFile; break;
        case NamesFrom::Text:
            names = NameList::FromText(options.NameListText);
            // The text is already in memory and `file` stays empty, so nothing is read; the path
            // is just a label for the note and may be empty.
            namesPath_ = options.NameListFile;
            break;
        case NamesFrom::None: break;
        }
        if (file) {
            try {
                // A list the caller named is first opened here, so a missing one raises an error
                // instead of falling back to numbers.
                names = NameList::ReadInOrder(*file);
            } catch (const EFOpenError& failure) {
                RaiseSystem<EFOpenError>(failure.SystemCode(), failure.SystemPath(),
                                         CannotOpenMessage("name list", *file));
            }
            namesPath_ = *file;
        }
    }
    listing_ = std::make_unique<ArchiveListing>(archive_, std::move(names), options.NameEncoding);
}

const std::vector<ListedEntry>& OpenedArchive::Entries() {
    // Filled by the first call, whichever thread makes it; later calls return the same vector
    // without listing again.
    std::call_once(listed_, [this] { entries_ = listing_->Entries(nullptr); });
    return entries_;
}

std::vector<ListedEntry> OpenedArchive::Select(Selection& selection, ArchiveListing::Overlaps overlaps) {
    if (selection.TakesEverything()) return listing_->Entries({}, overlaps);  // made to its size at once
    return listing_->Entries(
        [&](std::uint32_t entry, const std::string& name) { return selection.Selects(entry, name); }, overlaps);
}

const ListedEntry& OpenedArchive::Find(std::uint32_t number) {
    // Goes through the full list, so a first call costs a listing of the whole archive even for
    // one entry.
    return FindListed(Entries(), number, archive_.EntryCount());
}

// Gives nothing for a Mac archive, where no list was searched for or given, or, with
// `onlyMismatch`, where the counts agree. A search that failed is reported even with
// `onlyMismatch`.
std::optional<std::string> OpenedArchive::NameListNote(std::string_view howToGive, bool onlyMismatch) const {
    if (archive_.Edition() == Edition::EditionMacShareware) return std::nullopt;
    if (!HasNameList()) {
        if (!looked_) return std::nullopt;
        std::string note = "no name list (";
        note.append(NameListFileName(archive_.Edition())).append(" beside the archive or here");
        if (!howToGive.empty()) note.append(", or ").append(howToGive);
        return note + "): entries are named by number";
    }
    const std::size_t lines = NameListLines();
    const std::uint32_t entries = archive_.EntryCount();
    if (onlyMismatch && lines == entries) return std::nullopt;
    std::string note = "names from " + (namesPath_.empty() ? std::string("the list given") : namesPath_) + " (" +
                       Counted(lines, "line", "lines");
    // Lines name entries from 0 up, so the first entry without one has the number `lines`: 3 lines
    // for 5 entries give "#3 to #4", 4 lines give "#4" alone. With 7 lines, the last 2 name none.
    if (lines < entries) {
        note += " for " + Counted(entries, "entry", "entries") + ": #" + std::to_string(lines) +
                (entries - lines == 1 ? "" : " to #" + std::to_string(entries - 1)) + " named by number";
    } else if (lines > entries) {
        note += " for " + Counted(entries, "entry", "entries") + ": the last " + std::to_string(lines - entries) +
                " name none";
    }
    return note + ")";
}

}  // namespace quarrow
