/*
 * Measures a compressed entry's input by subtracting slots: in a demo table, slots 100, marker,
 * 180 give the first entry a span of 80.
 */
#include "archive/input_span.h"

#include "archive/layout.h"
#include "quarrow/archive.h"

namespace quarrow {

std::uint32_t InputSpan(const EntryIndex& index, std::uint32_t entry) {
    std::uint32_t next = entry + 1;
    if (index.Edition == Edition::EditionDemo || index.Edition == Edition::EditionPcShareware) {
        while (next < index.EntryCount && index.Slot(next) == NoEntry) ++next;
    }
    return index.Slot(next) - index.Slot(entry);
}

}  // namespace quarrow
