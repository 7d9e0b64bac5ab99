/*
 * Opens an archive from a path or a file object and lists its entries at once, so later calls find
 * the listing made.
 */
#include "open_archive.h"

namespace quarrow::python {

OpenArchive::OpenArchive(const std::string& path, const ArchiveOptions& options)
    : opened_(std::make_unique<OpenedArchive>(path, options)) {
    opened_->Entries();
}

// fileSource_ is declared before opened_ and so initialised first: source.get() has to run before
// the pointer is moved away.
OpenArchive::OpenArchive(std::unique_ptr<FileObjectSource> source, const std::string& name,
                         const ArchiveOptions& options)
    : fileSource_(source.get()), opened_(std::make_unique<OpenedArchive>(std::move(source), name, options)) {
    opened_->Entries();
}

}  // namespace quarrow::python
