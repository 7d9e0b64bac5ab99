// An archive as the web page's worker holds it: read in place through the worker's
// file system (the user's File, read a slice at a time, never whole), its listing
// and one entry reader. The worker runs one job at a time, so nothing here is shared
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

// One problem of a check, as vdk test reports it.
struct FoundProblem {
    std::uint32_t entry;
    std::string path;
    std::string kind;
    std::string detail;
};

class WebArchive {
public:
    // `path` is the archive in the worker's file system, `name` what messages call
    // it; `names` the name list's bytes, or none (entries are named by number).
    // Raises the library's failures: ERangeError for a file that is no archive,
    // with vdk's explanation.
    // The entries are listed by List(), after the worker has read their heads ahead.
    WebArchive(const std::string& path, const std::string& name, std::optional<std::string> names,
               const std::string& encoding);

    // Where each present entry begins, in table order: what listing reads first.
    std::vector<std::uint64_t> Starts() const;
    // Names the entries and gathers their facts (reads of their heads).
    void List();
    // Bytes read ahead (see BrowserFileSource).
    BrowserFileSource& Source() { return *source_; }

    const quarrow::Archive& Opened() const { return archive_; }
    const std::vector<ListedEntry>& Entries() const { return entries_; }
    std::size_t NameListLines() const { return nameListLines_; }
    bool HasNameList() const { return hasNameList_; }

    // Present entry `number`'s bytes, as quarrow writes them. Raises ENoEntry for
    // another number.
    void Read(std::uint32_t number, ByteSink& sink);
    // Its first `n` bytes (all of them when it has fewer): a preview reads no more
    // than it shows.
    std::string ReadStart(std::uint32_t number, std::size_t n);
    // The problems of Entries()[from, to) in table order, as vdk test reports them;
    // a whole check runs the ranges one after another. (A job is stopped by ending
    // its worker.)
    std::vector<FoundProblem> TestEntries(std::size_t from, std::size_t to);

    // Where an extraction of `numbers` (present entries, in table order) writes each,
    // by the collision rule `collisions`; the entries it leaves out (unsafe or
    // unwritable names) with why, in `left`.
    std::vector<std::pair<const ListedEntry*, PlannedPath>> Plan(
        const std::vector<std::uint32_t>& numbers, CollisionMode collisions,
        std::vector<std::pair<const ListedEntry*, std::string>>& left) const;

private:
    const ListedEntry& Find(std::uint32_t number) const;

    BrowserFileSource* source_;  // the archive's, which owns it
    quarrow::Archive archive_;
    std::unique_ptr<ArchiveListing> listing_;
    std::vector<ListedEntry> entries_;
    std::unique_ptr<EntryReader> reader_;
    std::size_t nameListLines_ = 0;
    bool hasNameList_ = false;
};

}  // namespace quarrow::web
