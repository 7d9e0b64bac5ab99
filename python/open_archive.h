// An archive as the package holds it: the archive, its listing, and a reader for
// each thread that reads at the moment. Shared by the VdkFile and its open
// streams, so that a stream outlives neither.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "file_object_source.h"
#include "quarrow/quarrow.h"

namespace quarrow::python {

class OpenArchive {
public:
    // `archive` is the source to read; `path` names it in messages. Reads the table
    // and names every entry: call without the GIL. Raises BadArchive for a file
    // that is no archive, UnknownLayout for a Mac retail one.
    OpenArchive(std::unique_ptr<ArchiveSource> source, const FileObjectSource* fileSource, const std::string& path,
                std::optional<NameList> names, const std::string& encoding);

    const quarrow::Archive& Opened() const { return archive_; }
    ArchiveListing& Listing() { return *listing_; }
    // The present entries in table order, described with every flag.
    const std::vector<ListedEntry>& Entries() const { return entries_; }
    // Present entry `number`; raises NoEntry for any other number.
    const ListedEntry& Find(std::uint32_t number) const;

    // A reader of its own for the calling thread, given back when it goes (unless an
    // exception ends its use: a read cut short may leave its state half-way).
    class Reader {
    public:
        explicit Reader(OpenArchive& owner);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        EntryReader& operator*() const { return *reader_; }
        EntryReader* operator->() const { return reader_.get(); }

    private:
        OpenArchive& owner_;
        std::unique_ptr<EntryReader> reader_;
        int exceptions_;
    };

    // True once a read of a file object failed: what was read since is not the entry's.
    bool SourceFailed() const { return fileSource_ && fileSource_->Failed(); }
    // Raises OSError for a read of a file object that failed (GIL held).
    void RaiseIfSourceFailed() const {
        if (fileSource_) fileSource_->RaiseIfFailed();
    }

private:
    quarrow::Archive archive_;
    const FileObjectSource* fileSource_;
    std::unique_ptr<ArchiveListing> listing_;
    std::vector<ListedEntry> entries_;
    std::mutex readersLock_;
    std::vector<std::unique_ptr<EntryReader>> idleReaders_;
};

}  // namespace quarrow::python
