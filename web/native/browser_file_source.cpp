/*
 * Answers a read from the first of three places that can: a piece handed in by Provide, the file
 * itself for reads of BlockSize or more, or the cached blocks. Pieces, blocks and clock share one
 * mutex, which ReadAt, Provide and Release take and which FromPieces and BlockAt expect to be held
 * already. Release drops the pieces but leaves the blocks, so later reads still find those.
 */
#include "browser_file_source.h"

#include <algorithm>
#include <cstring>

namespace quarrow::web {

BrowserFileSource::BrowserFileSource(std::unique_ptr<ArchiveSource> file)
    : file_(std::move(file)), size_(file_->Size()), blocks_(Blocks) {
    // Taken here, so that a read never allocates.
    for (Block& block : blocks_) block.bytes.resize(BlockSize);
}

// Inserting at the upper bound keeps pieces_ sorted, which FromPieces' search relies on. A piece
// with an offset already present goes after the older one, so it is the one FromPieces looks at.
void BrowserFileSource::Provide(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                               [](std::uint64_t value, const Piece& piece) { return value < piece.offset; });
    pieces_.insert(at, Piece{offset, std::move(bytes)});
}

void BrowserFileSource::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    pieces_.clear();
}

// Looks at one piece only: a read that runs from one piece into the next is refused, even if the
// two together hold it.
bool BrowserFileSource::FromPieces(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
    // The last piece that begins at or before `offset`, if it holds the whole read.
    auto after = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                  [](std::uint64_t value, const Piece& piece) { return value < piece.offset; });
    if (after == pieces_.begin()) return false;
    const Piece& piece = *(after - 1);
    const std::uint64_t within = offset - piece.offset;
    // Cut at the end of the file, so a read past it can still be served: with a size of 1000 and a
    // 400-byte piece at 600, 200 bytes at 900 want 100, and 300 + 100 just fits.
    const std::uint64_t wanted = std::min<std::uint64_t>(n, size_ > offset ? size_ - offset : 0);
    if (within + wanted > piece.bytes.size()) return false;
    std::memcpy(out, piece.bytes.data() + within, static_cast<std::size_t>(wanted));
    return true;
}

const BrowserFileSource::Block& BrowserFileSource::BlockAt(std::uint64_t start) const {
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

std::size_t BrowserFileSource::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the subtraction on the next line from wrapping below zero.
    if (offset >= size_) return 0;
    if (FromPieces(offset, out, n)) return static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    // Tried after the pieces, so that a large read already provided does not go to the file again.
    if (n >= BlockSize) return file_->ReadAt(offset, destination, n);
    std::size_t done = 0;
    while (done < n && offset + done < size_) {
        const std::uint64_t at = offset + done;
        const Block& block = BlockAt(at - at % BlockSize);
        const std::size_t within = static_cast<std::size_t>(at - block.start);
        // The file gave fewer bytes than asked for this block; what lies beyond filled may be left
        // from an earlier load, so the read ends short.
        if (within >= block.filled) break;
        const std::size_t taken = std::min(n - done, block.filled - within);
        std::memcpy(out + done, block.bytes.data() + within, taken);
        done += taken;
    }
    return done;
}

}  // namespace quarrow::web
