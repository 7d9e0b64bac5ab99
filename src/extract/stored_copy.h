// Copying a stored entry out of the archive.
#pragma once

#include <cstdint>
#include <memory>

#include "extract/byte_stream.h"

namespace quarrow {

class FileStream;
class OutputFile;

// Stored entries are copied in pieces of 4096 bytes through one piece buffer that
// lives for the whole run and is never cleared. Where the archive ends before an
// entry does, a piece still writes its full length: the bytes that did not arrive
// are whatever the piece buffer held. Data moves in one system copy where the
// archive holds the whole entry, in larger blocks where it does not; the piece
// buffer is kept exactly as the piece-by-piece copy would leave it.
class StoredCopier {
public:
    StoredCopier();

    // Copies `size` bytes from the archive's position to `output`.
    void Copy(FileStream& archive, OutputFile& output, std::uint32_t size);

private:
    void KeepLastPieces(std::size_t blockLength);
    void CopyThroughPieces(ByteSink& output, std::size_t blockLength, std::size_t delivered);
    void RepeatPiece(ByteSink& output, std::uint64_t length);

    std::unique_ptr<std::uint8_t[]> piece_;
    std::unique_ptr<std::uint8_t[]> block_;
};

}  // namespace quarrow
