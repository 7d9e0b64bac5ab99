/*
 * Splits small reads over cached blocks and sends reads of BlockSize or more to the file without
 * locking. ReadAt holds the mutex while BlockAt finds or loads each block. The lock covers the
 * copy too, since another BlockAt may refill the block just returned.
 */
#include "block_cache_source.h"

#include <algorithm>
#include <cstring>

namespace quarrow::web {

BlockCacheSource::BlockCacheSource(std::unique_ptr<ArchiveSource> file)
    : file_(std::move(file)), size_(file_->Size()), blocks_(Blocks) {
    // Taken here, so that a read never allocates.
    for (Block& block : blocks_) block.bytes.resize(BlockSize);
}

// Expects mutex_ to be held. An unfilled block's start is all ones, no multiple of BlockSize, so
// it never matches, and its used of 0 makes it the first replaced.
const BlockCacheSource::Block& BlockCacheSource::BlockAt(std::uint64_t start) const {
    auto found = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& block) { return block.start == start; });
    if (found == blocks_.end()) {
        found = std::min_element(blocks_.begin(), blocks_.end(),
                                 [](const Block& a, const Block& b) { return a.used < b.used; });
        found->start = start;
        found->filled = file_->ReadAt(start, found->bytes.data(), BlockSize);
    }
    found->used = ++clock_;
    return *found;
}

std::size_t BlockCacheSource::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    if (n >= BlockSize) return file_->ReadAt(offset, destination, n);
    std::lock_guard<std::mutex> lock(mutex_);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    // For 300 bytes at 262000, the first turn takes 144 from the block at 0, the second 156 from
    // the one at 262144.
    while (done < n && offset + done < size_) {
        const std::uint64_t at = offset + done;
        const Block& block = BlockAt(at - at % BlockSize);
        const std::size_t within = static_cast<std::size_t>(at - block.start);
        if (within >= block.filled) break;
        const std::size_t taken = std::min(n - done, block.filled - within);
        std::memcpy(out + done, block.bytes.data() + within, taken);
        done += taken;
    }
    return done;
}

}  // namespace quarrow::web
