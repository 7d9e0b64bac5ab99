// The byte source and byte sink that entries are read from and written to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes and returns how many arrived; fewer than n means the
    // source has ended, and every later read delivers nothing.
    virtual std::size_t Read(std::uint8_t* destination, std::size_t n) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Appends n bytes.
    virtual void Write(const std::uint8_t* bytes, std::size_t n) = 0;
    // Cuts the sink or extends it with zero bytes to exactly `size` bytes.
    virtual void SetSize(std::uint64_t size) = 0;
};

}  // namespace quarrow
