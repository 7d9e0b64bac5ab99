// An archive read through a few cached blocks. In the browser every read of the
// user's File is a call into the browser (a slice read), dear for the small reads
// of entry heads that opening and listing make by the thousand; here they are
// served from 256 KiB blocks, and large reads go straight through.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "quarrow/archive_source.h"

namespace quarrow::web {

class BlockCacheSource : public ArchiveSource {
public:
    explicit BlockCacheSource(std::unique_ptr<ArchiveSource> file);

    std::uint64_t Size() const noexcept override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept override;

private:
    static constexpr std::size_t BlockSize = 256 * 1024;
    static constexpr std::size_t Blocks = 8;

    struct Block {
        std::uint64_t start = ~std::uint64_t{0};
        std::size_t filled = 0;
        std::uint64_t used = 0;  // when it was last read, for replacing the oldest
        std::vector<std::uint8_t> bytes;
    };
    const Block& BlockAt(std::uint64_t start) const;

    std::unique_ptr<ArchiveSource> file_;
    std::uint64_t size_;
    mutable std::mutex mutex_;
    mutable std::vector<Block> blocks_;
    mutable std::uint64_t clock_ = 0;
};

}  // namespace quarrow::web
