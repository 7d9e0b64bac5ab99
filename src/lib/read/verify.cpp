#include "quarrow/verify.h"

#include <algorithm>

#include "archive/layout.h"
#include "decode/decompress.h"
#include "quarrow/entry_reader.h"

namespace quarrow {
namespace {

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Mac entries of length 0 hold nothing, so they share their offset with no one.
bool HoldsBytesAtItsStart(const Archive& archive, std::uint32_t entry) {
    if (archive.Edition() != Edition::EditionMacShareware) return true;
    EntryInfo info = archive.Entry(entry);
    return !info.NegativeLength && info.Size > 0;
}

}  // namespace

EntryExtents::EntryExtents(const Archive& archive) : archiveSize_(archive.Size()), archive_(archive) {
    for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1))
        starts_.push_back({archive.Slot(i), i});
    std::sort(starts_.begin(), starts_.end(),
              [](const Start& a, const Start& b) { return a.Offset != b.Offset ? a.Offset < b.Offset : a.Entry < b.Entry; });
}

std::size_t EntryExtents::Find(std::uint32_t entry, std::uint64_t offset) const {
    auto at = std::lower_bound(starts_.begin(), starts_.end(), Start{offset, entry},
                               [](const Start& a, const Start& b) { return a.Offset != b.Offset ? a.Offset < b.Offset : a.Entry < b.Entry; });
    return static_cast<std::size_t>(at - starts_.begin());
}

std::uint64_t EntryExtents::End(std::uint32_t entry) const {
    const std::uint64_t offset = archive_.Slot(entry);
    std::uint32_t next = Next(entry);
    if (next != None) return archive_.Slot(next);
    return std::max(offset, archiveSize_);
}

std::uint32_t EntryExtents::Next(std::uint32_t entry) const {
    const std::uint64_t offset = archive_.Slot(entry);
    for (std::size_t at = Find(entry, offset); at < starts_.size(); ++at)
        if (starts_[at].Offset > offset && HoldsBytesAtItsStart(archive_, starts_[at].Entry)) return starts_[at].Entry;
    return None;
}

std::uint32_t EntryExtents::SameStart(std::uint32_t entry) const {
    const std::uint64_t offset = archive_.Slot(entry);
    if (!HoldsBytesAtItsStart(archive_, entry)) return None;
    std::size_t at = Find(entry, offset);
    // The nearest other entry at this offset, before or after it in the table.
    for (std::size_t k = at; k-- > 0 && starts_[k].Offset == offset;)
        if (HoldsBytesAtItsStart(archive_, starts_[k].Entry)) return starts_[k].Entry;
    for (std::size_t k = at + 1; k < starts_.size() && starts_[k].Offset == offset; ++k)
        if (HoldsBytesAtItsStart(archive_, starts_[k].Entry)) return starts_[k].Entry;
    return None;
}

std::vector<EntryProblem> EntryReader::Verify(std::uint32_t entry, const EntryExtents& extents, ByteSink* sink) {
    std::vector<EntryProblem> problems;
    CountingSink discard;
    ByteSink& to = sink ? *sink : discard;
    const EntryInfo info = archive_.Entry(entry);
    const std::uint64_t archiveSize = archive_.Size();
    const std::uint64_t offset = info.Offset;

    auto overlaps = [&](std::uint64_t end) {
        std::uint32_t same = extents.SameStart(entry);
        if (same != EntryExtents::None) {
            problems.push_back({"overlaps", "it starts where entry " + std::to_string(same) + " starts"});
        } else if (end > extents.End(entry) && extents.Next(entry) != EntryExtents::None) {
            problems.push_back({"overlaps", "its bytes run into entry " + std::to_string(extents.Next(entry))});
        }
    };

    if (info.Method == EntryMethod::Raw) {
        if (info.NegativeLength) {
            problems.push_back({"negative-length", "the next entry's offset lies below its own: its length is negative"});
            return problems;
        }
        if (info.Size > 0 && offset >= archiveSize) {
            problems.push_back({"outside", "it starts at offset " + std::to_string(offset) + ", past the archive's end"});
        } else if (info.Truncated) {
            problems.push_back({"truncated", "the archive holds " + Bytes(info.Packed) + " of its " + Bytes(info.Size)});
        }
        if (info.Size > 0 && offset < archiveSize) overlaps(offset + info.Size);
        Read(entry, to);
        return problems;
    }

    if (offset + layout::kEntryHeaderSize > archiveSize) {
        problems.push_back({"outside", "its header lies past the archive's end"});
        Read(entry, to);
        return problems;
    }
    overlaps(info.Method == EntryMethod::Stored ? offset + layout::kEntryHeaderSize + info.Size : 0);
    if (info.Method == EntryMethod::Stored) {
        if (info.Truncated)
            problems.push_back({"truncated", "the archive holds " + Bytes(info.Packed - layout::kEntryHeaderSize) +
                                                 " of its " + Bytes(info.Size)});
        Read(entry, to);
        return problems;
    }

    // The entry's own stream runs from after its header to the end of its room.
    const std::uint64_t room = extents.End(entry) - offset - layout::kEntryHeaderSize;
    const auto watch = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, 0xFFFFFFFE));
    const std::uint64_t at = ReadWatched(entry, to, watch);
    const bool last = extents.Next(entry) == EntryExtents::None;
    if (at == DecodeResult::NotReached) {
        problems.push_back({"overruns", "its stream does not end where its room does (" + Bytes(room) + ")"});
    } else if (at < info.Size && last) {
        problems.push_back({"truncated", "its stream gives " + Bytes(at) + " of its " + Bytes(info.Size) +
                                             " before the archive ends"});
    } else if (at < info.Size) {
        problems.push_back({"shortfall", "its stream gives " + Bytes(at) + " of its " + Bytes(info.Size) +
                                             " before entry " + std::to_string(extents.Next(entry)) + " starts"});
    } else if (at > info.Size) {
        problems.push_back({"excess", "its stream gives " + Bytes(at) + ", more than its " + Bytes(info.Size)});
    }
    return problems;
}

}  // namespace quarrow
