// An archive as the package holds it: the library's opened archive (name list,
// listing, readers) and, for an archive read from a file object, that source, whose
// failed reads the package raises. Shared by the VdkFile and its open streams, so
// that a stream outlives neither.
#pragma once

#include <memory>
#include <string>

#include "file_object_source.h"
#include "quarrow/quarrow.h"

namespace quarrow::python {

class OpenArchive {
public:
    // `path` (a file) or `source` (a file object, named `name` in messages). Reads the
    // table and names every entry: call without the GIL. Raises the library's
    // failures of opening (opened_archive.h).
    OpenArchive(const std::string& path, const ArchiveOptions& options);
    OpenArchive(std::unique_ptr<FileObjectSource> source, const std::string& name, const ArchiveOptions& options);

    OpenedArchive& Opened() { return *opened_; }
    const quarrow::Archive& Archive() const { return opened_->Archive(); }
    const std::vector<ListedEntry>& Entries() { return opened_->Entries(); }
    const ListedEntry& Find(std::uint32_t number) { return opened_->Find(number); }
    // A reader for the calling thread, given back to the archive's pool when it goes.
    ReaderPool::Borrowed Reader() { return opened_->Readers().Borrow(); }

    // True once a read of a file object failed: what was read since is not the entry's.
    bool SourceFailed() const { return fileSource_ && fileSource_->Failed(); }
    // Raises OSError for a read of a file object that failed (GIL held).
    void RaiseIfSourceFailed() const {
        if (fileSource_) fileSource_->RaiseIfFailed();
    }

private:
    const FileObjectSource* fileSource_ = nullptr;  // owned by the opened archive
    std::unique_ptr<OpenedArchive> opened_;
};

}  // namespace quarrow::python
