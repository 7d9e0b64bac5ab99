// The user's File as the library reads it in the browser. Every read of a File is a
// call into the browser, dear for small reads (about 1.7 ms each here) and slow
// for large ones (about 170 MB/s), so the worker reads ahead itself, in large
// pieces and while the library works, and hands the pieces in here (Provide);
// reads they do not cover are served from a few cached 1 MiB blocks, and reads as
// large as a block go straight to the file.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "quarrow/archive_source.h"

namespace quarrow::web {

class BrowserFileSource : public ArchiveSource {
public:
    explicit BrowserFileSource(std::unique_ptr<ArchiveSource> file);

    std::uint64_t Size() const noexcept override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept override;

    // The archive's bytes from `offset` on, read ahead; they serve reads until Release.
    void Provide(std::uint64_t offset, std::vector<std::uint8_t> bytes);
    void Release();

private:
    static constexpr std::size_t BlockSize = 1024 * 1024;
    static constexpr std::size_t Blocks = 4;

    struct Block {
        std::uint64_t start = ~std::uint64_t{0};
        std::size_t filled = 0;
        std::uint64_t used = 0;  // when it was last read, for replacing the oldest
        std::vector<std::uint8_t> bytes;
    };
    struct Piece {
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    const Block& BlockAt(std::uint64_t start) const;
    bool FromPieces(std::uint64_t offset, std::uint8_t* out, std::size_t n) const;

    std::unique_ptr<ArchiveSource> file_;
    std::uint64_t size_;
    mutable std::mutex mutex_;
    mutable std::vector<Block> blocks_;
    mutable std::uint64_t clock_ = 0;
    std::vector<Piece> pieces_;  // by offset
};

}  // namespace quarrow::web
