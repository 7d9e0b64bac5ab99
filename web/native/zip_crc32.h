// The CRC-32 that a zip records for each file (polynomial 0xEDB88320, reflected),
// worked out in the worker as an entry's bytes are decoded, eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow::web {

class ZipCrc32 {
public:
    void Update(const std::uint8_t* bytes, std::size_t n);
    std::uint32_t Value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace quarrow::web
