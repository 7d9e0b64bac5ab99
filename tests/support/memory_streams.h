// In-memory byte sources and sinks.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "extract/byte_stream.h"

namespace quarrow::testing {

// Reads from bytes that the caller keeps alive.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), position_(std::min(position, bytes_.size())) {}

    std::size_t Read(std::uint8_t* destination, std::size_t n) override {
        std::size_t got = std::min(n, bytes_.size() - position_);
        if (got > 0) std::memcpy(destination, bytes_.data() + position_, got);
        position_ += got;
        return got;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
};

class MemorySink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override { bytes_.insert(bytes_.end(), bytes, bytes + n); }
    void SetSize(std::uint64_t size) override { bytes_.resize(size, 0); }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Counts bytes and keeps none, for measuring.
class CountingSink : public ByteSink {
public:
    void Write(const std::uint8_t*, std::size_t n) override { written += n; }
    void SetSize(std::uint64_t size) override { finalSize = size; }

    std::uint64_t written = 0;
    std::uint64_t finalSize = 0;
};

}  // namespace quarrow::testing
