#include "open_archive.h"

#include <algorithm>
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
    auto found = std::lower_bound(entries_.begin(), entries_.end(), number,
                                  [](const ListedEntry& entry, std::uint32_t n) { return entry.Info.Number < n; });
    if (found == entries_.end() || found->Info.Number != number) {
        throw ENoEntry(number < archive_.EntryCount()
                           ? "entry " + std::to_string(number) + " holds no data"
                           : "there is no entry " + std::to_string(number) + " (the table has " +
                                 std::to_string(archive_.EntryCount()) + ")");
    }
    return *found;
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
