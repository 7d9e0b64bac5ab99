/*
 * Breaks runs of zeros and copies out of an archive into Write calls of bounded size, so that a
 * sink with nothing but Write can take both.
 */
#include "quarrow/byte_sink.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "quarrow/archive_source.h"

namespace quarrow {
namespace {

constexpr std::size_t kCopyBlock = std::size_t{256} * 1024;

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
    // The block is no larger than the copy: 1000 bytes take 1000, while 600 KiB reuse one block of
    // 256 KiB for steps of 256, 256 and 88.
    std::unique_ptr<std::uint8_t[]> block(
        new std::uint8_t[static_cast<std::size_t>(std::min<std::uint64_t>(n, kCopyBlock))]);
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
