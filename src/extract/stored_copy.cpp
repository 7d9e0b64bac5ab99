#include "extract/stored_copy.h"

#include <algorithm>
#include <cstring>

#include "extract/file_streams.h"
#include "platform/file_stream.h"

namespace quarrow {
namespace {

constexpr std::size_t kPieceSize = 4096;
constexpr std::size_t kPiecesPerBlock = 64;
constexpr std::size_t kBlockSize = kPieceSize * kPiecesPerBlock;

}  // namespace

StoredCopier::StoredCopier()
    : piece_(std::make_unique<std::uint8_t[]>(kPieceSize)), block_(std::make_unique<std::uint8_t[]>(kBlockSize)) {}

void StoredCopier::Copy(FileStream& archive, OutputFile& output, std::uint32_t size) {
    const std::uint64_t start = archive.Position();
    const std::uint64_t held = archive.Size() > start ? archive.Size() - start : 0;
    if (size > 0 && held >= size) {
        output.CopyFrom(archive, size);
        // Only the last two pieces decide what the piece buffer holds afterwards.
        std::size_t lastPiece = (size - 1) / kPieceSize;
        std::size_t tailStart = lastPiece >= 1 ? (lastPiece - 1) * kPieceSize : 0;
        archive.Seek(start + tailStart);
        archive.Read(block_.get(), size - tailStart);
        KeepLastPieces(size - tailStart);
        return;
    }

    std::uint64_t remaining = size;
    while (remaining > 0) {
        auto blockLength = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kBlockSize));
        std::size_t delivered = archive.Read(block_.get(), blockLength);
        if (delivered == blockLength) {
            output.Write(block_.get(), blockLength);
            KeepLastPieces(blockLength);
            remaining -= blockLength;
            continue;
        }
        // The archive ended in this block: nothing arrives from here on.
        CopyThroughPieces(output, blockLength, delivered);
        remaining -= blockLength;
        RepeatPiece(output, remaining);
        return;
    }
}

// The piece buffer after the block's pieces: the last piece's bytes in front, and
// behind a short last piece the tail of the piece before it.
void StoredCopier::KeepLastPieces(std::size_t blockLength) {
    std::size_t lastStart = (blockLength - 1) / kPieceSize * kPieceSize;
    std::size_t lastLength = blockLength - lastStart;
    std::memcpy(piece_.get(), block_.get() + lastStart, lastLength);
    if (lastLength < kPieceSize && lastStart >= kPieceSize)
        std::memcpy(piece_.get() + lastLength, block_.get() + lastStart - kPieceSize + lastLength, kPieceSize - lastLength);
}

void StoredCopier::CopyThroughPieces(ByteSink& output, std::size_t blockLength, std::size_t delivered) {
    for (std::size_t start = 0; start < blockLength; start += kPieceSize) {
        std::size_t length = std::min(kPieceSize, blockLength - start);
        std::size_t arrived = delivered > start ? std::min(length, delivered - start) : 0;
        std::memcpy(piece_.get(), block_.get() + start, arrived);
        output.Write(piece_.get(), length);
    }
}

// Pieces that read nothing write the piece buffer as it stands. Blocks start on
// piece boundaries, so a block of repeated pieces serves them all.
void StoredCopier::RepeatPiece(ByteSink& output, std::uint64_t length) {
    if (length == 0) return;
    for (std::size_t i = 0; i < kPiecesPerBlock; ++i) std::memcpy(block_.get() + i * kPieceSize, piece_.get(), kPieceSize);
    while (length > 0) {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlockSize));
        output.Write(block_.get(), n);
        length -= n;
    }
}

}  // namespace quarrow
