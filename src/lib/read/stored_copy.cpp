#include "read/stored_copy.h"

#include <algorithm>
#include <cstring>

namespace quarrow {
namespace {

using layout::kPieceSize;
constexpr std::size_t kPiecesPerBlock = 64;
constexpr std::size_t kBlockSize = kPieceSize * kPiecesPerBlock;

}  // namespace

bool StoredEntryFillsPieces(std::uint64_t archiveSize, std::uint64_t offset, std::uint32_t size) {
    return size >= kPieceSize && offset + size <= archiveSize;
}

// Every byte of the block is written before it is read: no need to clear it.
StoredCopier::StoredCopier() : block_(new std::uint8_t[kBlockSize]) {}

void StoredCopier::Copy(const ArchiveSource& archive, std::uint64_t offset, std::uint32_t size, ByteSink* sink,
                        PieceBuffer* pieces) {
    if (size == 0) return;
    if (offset + size <= archive.Size()) {
        if (sink) sink->CopyFrom(archive, offset, size);
        if (pieces) {
            // Only the last two pieces decide what the piece buffer holds afterwards.
            std::size_t lastPiece = (size - 1) / kPieceSize;
            std::size_t tailStart = lastPiece >= 1 ? (lastPiece - 1) * kPieceSize : 0;
            archive.ReadAt(offset + tailStart, block_.get(), size - tailStart);
            KeepLastPieces(*pieces, size - tailStart);
        }
        return;
    }

    std::uint64_t remaining = size;
    std::uint64_t at = offset;
    while (remaining > 0) {
        auto blockLength = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kBlockSize));
        std::size_t delivered = archive.ReadAt(at, block_.get(), blockLength);
        at += delivered;
        if (delivered == blockLength) {
            if (sink) sink->Write(block_.get(), blockLength);
            KeepLastPieces(*pieces, blockLength);
            remaining -= blockLength;
            continue;
        }
        // The archive ended in this block: nothing arrives from here on.
        CopyThroughPieces(sink, *pieces, blockLength, delivered);
        remaining -= blockLength;
        RepeatPiece(sink, *pieces, remaining);
        return;
    }
}

// The piece buffer after the block's pieces: the last piece's bytes in front, and
// behind a short last piece the tail of the piece before it.
void StoredCopier::KeepLastPieces(PieceBuffer& pieces, std::size_t blockLength) {
    std::size_t lastStart = (blockLength - 1) / kPieceSize * kPieceSize;
    std::size_t lastLength = blockLength - lastStart;
    std::memcpy(pieces.data(), block_.get() + lastStart, lastLength);
    if (lastLength < kPieceSize && lastStart >= kPieceSize)
        std::memcpy(pieces.data() + lastLength, block_.get() + lastStart - kPieceSize + lastLength,
                    kPieceSize - lastLength);
}

void StoredCopier::CopyThroughPieces(ByteSink* sink, PieceBuffer& pieces, std::size_t blockLength,
                                     std::size_t delivered) {
    for (std::size_t start = 0; start < blockLength; start += kPieceSize) {
        std::size_t length = std::min(kPieceSize, blockLength - start);
        std::size_t arrived = delivered > start ? std::min(length, delivered - start) : 0;
        std::memcpy(pieces.data(), block_.get() + start, arrived);
        if (sink) sink->Write(pieces.data(), length);
    }
}

// Pieces that read nothing write the piece buffer as it stands. Blocks start on
// piece boundaries, so a block of repeated pieces serves them all.
void StoredCopier::RepeatPiece(ByteSink* sink, const PieceBuffer& pieces, std::uint64_t length) {
    if (length == 0 || sink == nullptr) return;
    for (std::size_t i = 0; i < kPiecesPerBlock; ++i)
        std::memcpy(block_.get() + i * kPieceSize, pieces.data(), kPieceSize);
    while (length > 0) {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlockSize));
        sink->Write(block_.get(), n);
        length -= n;
    }
}

}  // namespace quarrow
