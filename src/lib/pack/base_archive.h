// An archive that a new one is written from in part: entries that are sound in it
// are copied as they lie, header and stream, without decoding, since their bytes
// alone give exactly their contents.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quarrow/archive.h"
#include "quarrow/entry_reader.h"
#include "quarrow/verify.h"

namespace quarrow {

class FileStream;

class BaseArchive {
public:
    // Raises EPackError for an archive that cannot be opened or read.
    explicit BaseArchive(const std::string& path);
    ~BaseArchive();

    const quarrow::Archive& Opened() const { return archive_; }

    // Where entry i's bytes lie when copying them gives exactly its contents: a
    // present entry with no problem but an overlap (its stream ends where its room
    // does with exactly its size; a stored or Mac entry wholly inside). Nothing for
    // any other. Safe from several threads.
    struct Bytes {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::uint32_t size = 0;  // what the entry extracts to
    };
    // `checked`: the entry is known to be sound (not decoded again to tell).
    std::optional<Bytes> Copyable(std::uint32_t entry, bool checked = false) const;
    // True when entry i extracts to exactly the file's bytes. Safe from several threads.
    bool SameAs(std::uint32_t entry, const FileStream& file) const;
    // Entry i's contents, as a full extraction writes them. Safe from several threads.
    void Read(std::uint32_t entry, ByteSink& sink) const;
    // Copies the bytes to `out` at its position, by the system where it can;
    // returns how many went.
    std::uint64_t CopyTo(const Bytes& bytes, FileStream& out) const;

private:
    // A reader of the pool's for one use.
    std::unique_ptr<EntryReader> TakeReader() const;
    void GiveBack(std::unique_ptr<EntryReader> reader) const;

    const FileStream* file_ = nullptr;  // the archive's own file, which copies read from
    quarrow::Archive archive_;
    EntryExtents extents_;
    mutable std::mutex readersLock_;
    mutable std::vector<std::unique_ptr<EntryReader>> readers_;
};

}  // namespace quarrow
