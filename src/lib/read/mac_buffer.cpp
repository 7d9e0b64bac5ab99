/*
 * Tracks what one reused read buffer would contain by rewriting a list of runs on each load,
 * without reading the archive until bytes are wanted. Load builds the new list from the previous
 * one, so loads must come in the same order as the reads they stand for. WriteTo and FirstBytes
 * walk the runs from front to back and leave them unchanged.
 */
#include "read/mac_buffer.h"

#include <algorithm>
#include <cstring>

namespace quarrow {

void MacBuffer::Append(std::vector<Run>& runs, Run run) const {
    if (run.Length == 0) return;
    if (!runs.empty() && runs.back().Zeros && run.Zeros) {
        runs.back().Length += run.Length;
        return;
    }
    runs.push_back(run);
}

void MacBuffer::Load(std::uint64_t archiveSize, std::uint64_t offset, std::uint32_t length) {
    const std::uint64_t delivered = offset < archiveSize ? std::min<std::uint64_t>(length, archiveSize - offset) : 0;
    const std::uint64_t kept = std::min<std::uint64_t>(length_, length);  // what the resize keeps
    std::vector<Run> next;
    Append(next, {offset, delivered, false});
    // Bytes of the old buffer between the delivered ones and the kept length.
    std::uint64_t at = 0;
    for (const Run& run : runs_) {
        // Clips the old run to what survives. With 10 bytes delivered, 30 kept and two old runs of
        // 20, the first gives 10 to 20 and the second 20 to 30.
        std::uint64_t from = std::max(at, delivered), to = std::min(at + run.Length, kept);
        if (from < to) Append(next, {run.Offset + (from - at), to - from, run.Zeros});
        at += run.Length;
    }
    // Both values are capped at length, so the difference cannot wrap.
    Append(next, {0, length - std::max(delivered, kept), true});
    runs_ = std::move(next);
    length_ = length;
}

void MacBuffer::WriteTo(const ArchiveSource& archive, ByteSink& sink) const {
    for (const Run& run : runs_) {
        if (run.Zeros) sink.WriteZeros(run.Length);
        else sink.CopyFrom(archive, run.Offset, run.Length);
    }
}

void MacBuffer::FirstBytes(const ArchiveSource& archive, std::uint8_t (&bytes)[4]) const {
    std::memset(bytes, 0, sizeof bytes);
    std::size_t at = 0;
    for (const Run& run : runs_) {
        if (at >= sizeof bytes) break;
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(run.Length, sizeof bytes - at));
        if (!run.Zeros) archive.ReadAt(run.Offset, bytes + at, n);
        at += n;
    }
}

}  // namespace quarrow
