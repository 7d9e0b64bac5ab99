// Checking entries as every program checks them: the naming problems of an entry's
// list line ("unsafe", "unwritable") and the structure checks the format allows
// (entry_reader.h, verify.h), on any number of threads, in table order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "quarrow/listing.h"
#include "quarrow/opened_archive.h"

namespace quarrow {

// The entry's naming problems, then its structure's, reading it as Read does (into
// `sink`, or nowhere). Empty for a sound entry.
std::vector<EntryProblem> CheckEntry(EntryReader& reader, const ListedEntry& entry, const EntryExtents& extents,
                                     ByteSink* sink = nullptr);

// What is wrong with the archive as a whole, before any entry: a "table" problem
// where the head claims a table that does not fit in the file. Empty for a sound head.
std::vector<EntryProblem> ArchiveProblems(const Archive& archive);

enum class CheckNaming { Include, Skip };

// Calls use(k, problems) with CheckEntry's problems (without the naming ones when
// `naming` is Skip) for entries[k], for k = 0, 1, 2, ... in turn on the calling
// thread, with a few entries in progress on `threads` threads ahead of it, so that
// memory stays bounded whatever the count and the problems are the same for any
// number of threads. While it waits, the calling thread calls `progress` (when
// given) with the bytes checked and the entries handed over so far, about ten
// times a second, and once at the end. A failure on a worker is raised here when
// its entry's turn comes, as on one thread.
void CheckEntries(OpenedArchive& archive, const std::vector<ListedEntry>& entries, unsigned threads, CheckNaming naming,
                  const std::function<void(std::size_t k, std::vector<EntryProblem>& problems)>& use,
                  const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress = {});

// `requested` threads, or one a core for 0.
unsigned ThreadCount(unsigned requested);

}  // namespace quarrow
