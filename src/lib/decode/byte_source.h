// The sequential byte source that the decoder reads a compressed stream from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarrow/archive_source.h"

namespace quarrow {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes and returns how many arrived; fewer than n means the
    // source has ended, and every later read delivers nothing.
    virtual std::size_t Read(std::uint8_t* destination, std::size_t n) = 0;
};

// An archive read on from an offset.
class ArchiveRangeSource : public ByteSource {
public:
    ArchiveRangeSource(const ArchiveSource& archive, std::uint64_t offset) : archive_(archive), offset_(offset) {}

    std::size_t Read(std::uint8_t* destination, std::size_t n) override {
        std::size_t got = archive_.ReadAt(offset_, destination, n);
        offset_ += got;
        return got;
    }

private:
    const ArchiveSource& archive_;
    std::uint64_t offset_;
};

}  // namespace quarrow
