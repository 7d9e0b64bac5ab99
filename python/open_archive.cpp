#include "open_archive.h"

#include <exception>

#include "failures.h"

namespace quarrow::python {

OpenArchive::OpenArchive(std::unique_ptr<ArchiveSource> source, const FileObjectSource* fileSource,
                         const std::string& path, std::optional<NameList> names, const std::string& encoding)
    : archive_(Archive::OpenExplained(std::move(source), path)), fileSource_(fileSource) {
    if (archive_.Edition() == Edition::EditionMacShareware) names.reset();
    listing_ = std::make_unique<ArchiveListing>(archive_, std::move(names), encoding);
    if (archive_.LayoutKnown()) entries_ = listing_->Entries(nullptr);
}

const ListedEntry& OpenArchive::Find(std::uint32_t number) const {
    return FindListed(entries_, number, archive_.EntryCount());
}

OpenArchive::Reader::Reader(OpenArchive& owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {
    {
        std::lock_guard<std::mutex> hold(owner_.readersLock_);
        if (!owner_.idleReaders_.empty()) {
            reader_ = std::move(owner_.idleReaders_.back());
            owner_.idleReaders_.pop_back();
        }
    }
    if (!reader_) reader_ = std::make_unique<EntryReader>(owner_.archive_);
}

OpenArchive::Reader::~Reader() {
    if (std::uncaught_exceptions() > exceptions_) return;
    std::lock_guard<std::mutex> hold(owner_.readersLock_);
    owner_.idleReaders_.push_back(std::move(reader_));
}

}  // namespace quarrow::python
