// An archive opened the way every program opens one: with its name list found by
// one rule, the list's character set, its listing, the notes about the list and a
// pool of entry readers for any number of threads.
//
// The name list is the one given (a file or its bytes), none, or the edition's
// list ("Demo.txt", "Retail.txt") beside the archive and then in the current
// folder, under that name or one that differs from it in case alone
// ("retail.txt", as copied media often have it). Mac shareware archives take no
// names: they name their entries by number and content, whatever is given.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarrow/archive.h"
#include "quarrow/listing.h"
#include "quarrow/reader_pool.h"
#include "quarrow/selection.h"

namespace quarrow {

enum class NamesFrom {
    Find,  // the edition's list beside the archive, then in the current folder
    File,  // NameListFile
    Text,  // NameListText, the list's bytes (NameListFile, if set, names it in notes)
    None,  // entries named by number
};

struct ArchiveOptions {
    NamesFrom Names = NamesFrom::Find;
    std::string NameListFile;
    std::string NameListText;
    // The character set of the list's lines (empty: bytes as they are).
    std::string NameEncoding;
};

class OpenedArchive {
public:
    // Raises EFOpenError "cannot open archive PATH: why" for a file that cannot be
    // read, ERangeError "PATH: not a .vdk archive of a known edition" (or another
    // explanation) for one whose table cannot be read or an empty file, ELayoutUnknown for a Mac
    // retail archive, EBadArgument "unknown character set X", and EFOpenError
    // "cannot open name list PATH: why" for a list that cannot be read.
    OpenedArchive(const std::string& path, const ArchiveOptions& options);
    // The same for a caller's source, which `name` names in messages; a list is
    // then looked for in the current folder alone.
    OpenedArchive(std::unique_ptr<ArchiveSource> source, const std::string& name, const ArchiveOptions& options);
    ~OpenedArchive();
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    const quarrow::Archive& Archive() const noexcept { return archive_; }
    // Not safe for several threads at once, but for Extents(), which any thread may ask.
    ArchiveListing& Listing() noexcept { return *listing_; }
    const ArchiveListing& Listing() const noexcept { return *listing_; }
    // Readers for any thread.
    ReaderPool& Readers() noexcept { return readers_; }
    const EntryExtents& Extents() { return listing_->Extents(); }

    // Every present entry in table order with every flag, listed on the first call.
    const std::vector<ListedEntry>& Entries();
    // The present entries that `selection` takes, listed anew.
    std::vector<ListedEntry> Select(Selection& selection,
                                    ArchiveListing::Overlaps overlaps = ArchiveListing::Overlaps::Find);
    // Present entry `number` of Entries(). Raises ENoEntry for any other.
    const ListedEntry& Find(std::uint32_t number);

    // The list used as found or given (empty for none, or for bytes given unnamed).
    const std::string& NameListPath() const noexcept { return namesPath_; }
    bool HasNameList() const noexcept { return listing_->Names() != nullptr; }
    std::size_t NameListLines() const noexcept { return HasNameList() ? listing_->Names()->Count() : 0; }
    // True for a demo or PC entry that the list has no line for (a list that is
    // there: without one every entry is named by number, as NameListNote says).
    bool PastNameList(std::uint32_t entry) const { return listing_->PastNameList(entry); }

    // What every program says of the list once: which one names the entries and how
    // its lines meet the table ("names from Retail.txt (5 lines for 7 entries: #5
    // to #6 named by number)"), or that none was found (`howToGive` says how to
    // give one: "-n FILE"). Nothing for Mac shareware, or, with `onlyMismatch`, for
    // a list of as many lines as the table has entries.
    std::optional<std::string> NameListNote(std::string_view howToGive, bool onlyMismatch = false) const;

private:
    void Open(const std::string& name, const ArchiveOptions& options, const std::string& folder);

    quarrow::Archive archive_;
    ReaderPool readers_;
    std::unique_ptr<ArchiveListing> listing_;
    std::string namesPath_;
    bool looked_ = false;  // a list was looked for and none found
    std::once_flag listed_;
    std::vector<ListedEntry> entries_;
};

}  // namespace quarrow
