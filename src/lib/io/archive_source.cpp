/*
 * Supplies archive bytes from a file opened for reading or from a block held in memory.
 */
#include "quarrow/archive_source.h"

#include <algorithm>
#include <cstring>

#include "io/archive_file.h"

namespace quarrow {

std::unique_ptr<ArchiveSource> OpenArchiveFile(const std::string& path, bool othersMayRead) {
    return std::make_unique<ArchiveFile>(FileStream::OpenRead(path, othersMayRead));
}

std::size_t MemoryArchiveSource::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    // This also keeps the subtraction below from wrapping. Of 10 bytes held, 8 asked for at offset
    // 6 give 4.
    if (offset >= bytes_.size()) return 0;
    std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - offset));
    std::memcpy(destination, bytes_.data() + offset, got);
    return got;
}

}  // namespace quarrow
