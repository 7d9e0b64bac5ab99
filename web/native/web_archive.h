// An archive as the web page's worker holds it: the library's opened archive, read
// in place through the worker's file system (the user's File, read a slice at a
// time, never whole). The worker runs one job at a time, so nothing here is shared
// between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_file_source.h"
#include "quarrow/quarrow.h"

namespace quarrow::web {

class WebArchive {
public:
    // `path` is the archive in the worker's file system, `name` what messages call
    // it; `names` the name list's bytes (called `namesName` in notes), or none
    // (entries are named by number). Raises the library's failures of opening.
    // The entries are listed by List(), after the worker has read their heads ahead.
    WebArchive(const std::string& path, const std::string& name, std::optional<std::string> names,
               const std::string& namesName, const std::string& encoding);

    // Where each present entry begins, in table order: what listing reads first.
    std::vector<std::uint64_t> Starts() const;
    // Names the entries and gathers their facts (reads of their heads).
    void List() { opened_->Entries(); }
    // Bytes read ahead (see BrowserFileSource).
    BrowserFileSource& Source() { return *source_; }

    OpenedArchive& Opened() { return *opened_; }
    const std::vector<ListedEntry>& Entries() { return opened_->Entries(); }

    // Present entry `number`'s bytes, as quarrow writes them. Raises ENoEntry for
    // another number.
    void Read(std::uint32_t number, ByteSink& sink);
    // The same by the table alone, without the listing: for a worker that only reads
    // entries beside the one that lists them. Raises ENoEntry for an absent entry.
    void ReadUnlisted(std::uint32_t number, ByteSink& sink);
    // Its first `n` bytes (all of them when it has fewer): a preview reads no more
    // than it shows.
    std::string ReadStart(std::uint32_t number, std::size_t n);

private:
    BrowserFileSource* source_;  // the opened archive's, which owns it
    std::unique_ptr<OpenedArchive> opened_;
};

}  // namespace quarrow::web
