/*
 * Keeps a positive thread count and turns 0 into the core count, or 1 where that is unknown.
 */
#include "thread_count.h"

#include <algorithm>
#include <thread>

namespace quarrow::vdk {

unsigned ThreadsFor(unsigned requested) {
    if (requested > 0) return requested;
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quarrow::vdk
