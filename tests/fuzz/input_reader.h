// Takes fields off the front of a fuzz input; missing bytes read as zero.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace quarrow::fuzz {

// Holds a pointer, not a copy, so the caller's buffer must outlive the reader. at_ never passes
// size_, which keeps size_ - at_ from wrapping.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint32_t Word() {
        std::uint32_t value = 0;
        // Lowest byte first: 18 00 00 00 in hex gives 24, and a lone 05 gives 5.
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        n = std::min(n, size_ - at_);
        std::vector<std::uint8_t> bytes(data_ + at_, data_ + at_ + n);
        at_ += n;
        return bytes;
    }
    std::vector<std::uint8_t> Rest() { return Bytes(size_ - at_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace quarrow::fuzz
