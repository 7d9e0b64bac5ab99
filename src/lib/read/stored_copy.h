// Copying a stored entry out of the archive.
//
// Stored entries are copied in pieces of 4096 bytes through one piece buffer that
// lives for the whole run and is never cleared. Where the archive ends before an
// entry does, a piece still writes its full length: the bytes that did not arrive
// are whatever the piece buffer held. Data moves in one system copy where the
// archive holds the whole entry, in larger blocks where it does not; the piece
// buffer is kept exactly as the piece-by-piece copy would leave it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "archive/layout.h"
#include "quarrow/archive_source.h"
#include "quarrow/byte_sink.h"

namespace quarrow {

using PieceBuffer = std::array<std::uint8_t, layout::kPieceSize>;

class StoredCopier {
public:
    StoredCopier();

    // Copies `size` bytes from `offset` to `sink` (none: only the piece buffer
    // changes) and leaves `pieces` (none: not wanted) as the piece-by-piece copy
    // would. An entry the archive does not wholly hold needs the piece buffer.
    void Copy(const ArchiveSource& archive, std::uint64_t offset, std::uint32_t size, ByteSink* sink,
              PieceBuffer* pieces);

private:
    void KeepLastPieces(PieceBuffer& pieces, std::size_t blockLength);
    void CopyThroughPieces(ByteSink* sink, PieceBuffer& pieces, std::size_t blockLength, std::size_t delivered);
    void RepeatPiece(ByteSink* sink, const PieceBuffer& pieces, std::uint64_t length);

    std::unique_ptr<std::uint8_t[]> block_;
};

// True when the piece buffer after this entry does not depend on what it held
// before: the archive holds the whole entry and it fills at least one piece.
bool StoredEntryFillsPieces(std::uint64_t archiveSize, std::uint64_t offset, std::uint32_t size);

}  // namespace quarrow
