// The Mac entry buffer, kept as runs instead of bytes.
//
// A full run reads every Mac entry into one growable buffer: resized to the entry's
// length (front bytes kept, new bytes zero), then filled with what the archive
// still holds. Where the archive ends inside an entry, the rest keeps bytes of
// earlier entries. The buffer's bytes are always archive bytes or zeros, so here
// it is a list of runs (a stretch of the archive, or zeros) whose bytes are read
// when they are written: no memory for entries that reach far past the end.
#pragma once

#include <cstdint>
#include <vector>

#include "quarrow/archive_source.h"
#include "quarrow/byte_sink.h"

namespace quarrow {

class MacBuffer {
public:
    // Resizes to `length` and reads from `offset` as far as the archive holds.
    void Load(std::uint64_t archiveSize, std::uint64_t offset, std::uint32_t length);

    std::uint64_t Length() const noexcept { return length_; }
    void WriteTo(const ArchiveSource& archive, ByteSink& sink) const;
    // The first min(Length(), 4) bytes.
    void FirstBytes(const ArchiveSource& archive, std::uint8_t (&bytes)[4]) const;

private:
    struct Run {
        std::uint64_t Offset;  // in the archive; unused for zeros
        std::uint64_t Length;
        bool Zeros;
    };
    void Append(std::vector<Run>& runs, Run run) const;

    std::vector<Run> runs_;
    std::uint64_t length_ = 0;
};

}  // namespace quarrow
