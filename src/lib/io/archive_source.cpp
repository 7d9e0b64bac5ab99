#include "quarrow/archive_source.h"

#include <algorithm>
#include <cstring>

#include "io/archive_file.h"
#include "quarrow/byte_sink.h"

namespace quarrow {

std::unique_ptr<ArchiveSource> OpenArchiveFile(const std::string& path) {
    return std::make_unique<ArchiveFile>(FileStream::OpenRead(path));
}

std::size_t MemoryArchiveSource::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    if (offset >= bytes_.size()) return 0;
    std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - offset));
    std::memcpy(destination, bytes_.data() + offset, got);
    return got;
}

namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;

}  // namespace

void ByteSink::WriteZeros(std::uint64_t n) {
    static constexpr std::uint8_t zeros[64 * 1024] = {};
    while (n > 0) {
        auto step = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof zeros));
        Write(zeros, step);
        n -= step;
    }
}

void ByteSink::CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n) {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[static_cast<std::size_t>(std::min<std::uint64_t>(n, kCopyBlock))]);
    while (n > 0) {
        auto step = static_cast<std::size_t>(std::min<std::uint64_t>(n, kCopyBlock));
        std::size_t got = source.ReadAt(offset, block.get(), step);
        // The source holds all of them; should it not, zeros stand in (never more bytes).
        std::memset(block.get() + got, 0, step - got);
        Write(block.get(), step);
        offset += step;
        n -= step;
    }
}

}  // namespace quarrow
