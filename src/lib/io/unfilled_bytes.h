// A buffer of bytes left unfilled, for the buffers that reading or encoding fills
// at once: clearing them first would cost time for nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarrow {

inline std::unique_ptr<std::uint8_t[]> UnfilledBytes(std::size_t n) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<std::uint8_t[]>(n);
#else
    // The standard libraries that lack it (the WebAssembly build's) default-initialize
    // the same way through new[].
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[n]);
#endif
}

}  // namespace quarrow
