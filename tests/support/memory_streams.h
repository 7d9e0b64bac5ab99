// In-memory byte sources and sinks.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "decode/byte_source.h"
#include "quarrow/byte_sink.h"

namespace quarrow::testing {

// Reads from bytes that the caller keeps alive.
class MemorySource : public ByteSource {
public:
    // A position past the end is clamped to it, which keeps the subtraction in Read from wrapping.
    explicit MemorySource(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), position_(std::min(position, bytes_.size())) {}

    // Delivers fewer than n bytes near the end and 0 once there, without failing.
    std::size_t Read(std::uint8_t* destination, std::size_t n) override {
        std::size_t got = std::min(n, bytes_.size() - position_);
        if (got > 0) std::memcpy(destination, bytes_.data() + position_, got);
        position_ += got;
        return got;
    }

private:
    // Must stay declared before position_, whose initialiser reads its size.
    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
};

// Collects written bytes and runs of zeros in call order in one growing vector.
class MemorySink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override { bytes_.insert(bytes_.end(), bytes, bytes + n); }
    void WriteZeros(std::uint64_t n) override { bytes_.resize(bytes_.size() + n, 0); }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace quarrow::testing
