// The libFuzzer entry point for the harness that QUARROW_HARNESS names.
#include "fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quarrow::fuzz::QUARROW_HARNESS(data, size);
}
