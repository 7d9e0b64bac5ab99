// Reading entry data.
//
// Read(i) writes exactly the bytes that a full extraction in table order writes
// for entry i, for any entry, in any order, any subset. Where the archive ends
// inside entries, the format lets state carry from one entry to the next (the
// decoder's three cells, the 4096-byte piece buffer of stored entries, the Mac
// entry buffer); the reader brings that state up to entry i by itself.
//
// Cost: an entry that lies wholly inside the archive costs O(that entry). Only an
// entry that reaches the archive's end may need what came before it: the reader
// then replays earlier entries (decoding without output) back to the nearest one
// whose state does not depend on its predecessors, and remembers what it learnt.
// Reading in table order replays nothing.
//
// Memory: a reader holds about 400 KiB of buffers whatever the entries' sizes; a
// Mac entry that runs far past the archive's end is written as zeros, never held.
//
// A read that raises (an absent entry, a sink that failed or stopped it half-way)
// leaves the reader sound: what it remembers moves on only once an entry is read
// whole, so it may read any entry again, exactly, as a new one would. Programs keep
// their readers across failures (quarrow/reader_pool.h).
//
// A reader is used by one thread at a time; readers of one Archive on several
// threads share nothing but the immutable Archive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quarrow/archive.h"
#include "quarrow/byte_sink.h"
#include "quarrow/entry_paths.h"
#include "quarrow/name_list.h"
#include "quarrow/verify.h"

namespace quarrow {

class EntryReader {
public:
    explicit EntryReader(const Archive& archive);
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // Writes entry i to `sink`. Raises ENoEntry for an absent entry, ERangeError
    // "Range check error" for a Mac entry of negative length, and whatever the sink
    // raises.
    void Read(std::uint32_t entry, ByteSink& sink);

    // Mac shareware: the extension a full run gives entry i (by its first bytes).
    // Raises ERangeError for a negative length.
    std::string MacExtension(std::uint32_t entry);

    // The path a full run writes entry i to. Demo and PC: from `names` (an entry past
    // the list's end, or without a list, is named as an empty line names it); Mac:
    // by number and content.
    EntryPath PathOf(std::uint32_t entry, const NameList* names);

    // Reads the entry that Archive::Entry described as Read does (into `sink`, or
    // nowhere) and checks what the format allows of its structure as it goes (it has
    // no checksums): the problems found, empty for a sound entry.
    std::vector<EntryProblem> ReadAndCheck(const EntryInfo& entry, const EntryExtents& extents,
                                           ByteSink* sink = nullptr);

private:
    struct State;

    // Read, noting the output position where the consumed count of a compressed
    // entry's stream reaches `watch`; `described` (when given) spares reading the
    // entry's header again.
    std::uint64_t ReadWatched(std::uint32_t entry, ByteSink& sink, std::optional<std::uint32_t> watch,
                              const EntryInfo* described);

    const Archive& archive_;
    std::unique_ptr<State> state_;
};

}  // namespace quarrow
