// Decoded bytes written into memory made for them: an entry's size is known before
// it is read, so its bytes need no growing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quarrow/byte_sink.h"
#include "quarrow/failure.h"

namespace quarrow::python {

class FixedSink : public ByteSink {
public:
    FixedSink(char* into, std::size_t room) : into_(into), room_(room) {}
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        if (n > room_ - used_) throw EOutOfMemory("an entry decoded to more bytes than its size");
        std::memcpy(into_ + used_, bytes, n);
        used_ += n;
    }
    void WriteZeros(std::uint64_t n) override {
        if (n > room_ - used_) throw EOutOfMemory("an entry decoded to more bytes than its size");
        std::memset(into_ + used_, 0, static_cast<std::size_t>(n));
        used_ += static_cast<std::size_t>(n);
    }
    std::size_t Used() const { return used_; }

private:
    char* into_;
    std::size_t room_;
    std::size_t used_ = 0;
};

}  // namespace quarrow::python
