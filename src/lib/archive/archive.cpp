/*
 * Opens an archive and describes its entries from two things an Archive owns: the byte source and
 * the table read from its head. Opening detects the edition first, since the table's layout
 * depends on it. Simple queries go straight to the table. Entry also weighs an entry's extent
 * against the bytes the source holds, reading the entry's header for demo and PC editions, and
 * BytesAt turns that result into an offset for entries that need no decoding.
 */
#include "quarrow/archive.h"

#include <algorithm>

#include "archive/entry_header.h"
#include "archive/entry_index.h"
#include "archive/input_span.h"
#include "archive/layout.h"
#include "quarrow/failure.h"

namespace quarrow {

Archive Archive::Open(const std::string& path) { return Open(OpenArchiveFile(path)); }

Archive Archive::Open(std::unique_ptr<ArchiveSource> source) {
    // The table is read while the source is still held here; the next line gives both away.
    auto table = std::make_unique<Table>(ReadEntryIndex(*source, quarrow::DetectEdition(*source)));
    return Archive(std::move(source), std::move(table));
}

Archive Archive::OpenExplained(std::unique_ptr<ArchiveSource> source, const std::string& name) {
    // Detected before the move below, because the handler no longer has a source to ask.
    const quarrow::Edition edition = quarrow::DetectEdition(*source);
    try {
        return Open(std::move(source));
    } catch (const ERangeError&) {
        // An unrecognised first word also counts as demo and is taken as an entry count; 536870911
        // or more raises.
        if (edition == quarrow::Edition::EditionDemo)
            Raise<ERangeError>(name + ": not a .vdk archive of a known edition");
        Raise<ERangeError>(name + ": its head claims a table of more than 2 GiB");
    }
}

std::string Archive::LayoutUnknownMessage(const std::string& name) {
    return name + ": a Mac retail archive, whose layout is not known; nothing can be read from it";
}

quarrow::Edition Archive::DetectEdition(const ArchiveSource& source) { return quarrow::DetectEdition(source); }

Archive::Archive(std::unique_ptr<ArchiveSource> source, std::unique_ptr<const Table> table)
    : source_(std::move(source)), table_(std::move(table)) {}
// Defaulted here, where Table is a complete type that unique_ptr can delete.
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

quarrow::Edition Archive::Edition() const noexcept { return table_->Edition; }
std::uint32_t Archive::EntryCount() const noexcept { return table_->EntryCount; }
std::uint32_t Archive::PresentCount() const noexcept { return table_->PresentCount; }
// The bound comes first: in an empty table, entry 0xFFFFFFFF plus one wraps to 0, which equals
// EntryCount and could pass as the present last entry.
bool Archive::IsPresent(std::uint32_t entry) const noexcept { return entry < EntryCount() && table_->IsPresent(entry); }
std::uint32_t Archive::NextPresent(std::uint32_t entry) const noexcept { return table_->NextPresent(entry); }
std::uint32_t Archive::Slot(std::uint32_t index) const noexcept { return table_->Slot(index); }
std::uint64_t Archive::Size() const noexcept { return source_->Size(); }
const ArchiveSource& Archive::Source() const noexcept { return *source_; }
std::uint64_t Archive::HeadEnd() const noexcept {
    if (!LayoutKnown()) return layout::kWordSize;
    const std::uint64_t slot =
        Edition() == quarrow::Edition::EditionMacShareware ? layout::kMacPairSize : layout::kWordSize;
    // Ten entries end at byte 44 in a demo, 48 in a PC archive and 88 in Mac shareware.
    return layout::TableStart(Edition()) + slot * EntryCount();
}
std::uint32_t Archive::PreviousPresent(std::uint32_t entry) const noexcept { return table_->PreviousPresent(entry); }
std::int32_t Archive::MacLength(std::uint32_t entry) const noexcept { return table_->MacLength(entry); }
std::uint32_t Archive::InputSpan(std::uint32_t entry) const noexcept { return quarrow::InputSpan(*table_, entry); }

std::optional<std::uint64_t> Archive::BytesAt(const EntryInfo& info) const {
    if (info.Truncated || info.NegativeLength) return std::nullopt;
    // Widened before the addition, so an offset near 4 GiB does not wrap.
    if (info.Method == EntryMethod::Stored) return std::uint64_t{info.Offset} + layout::kEntryHeaderSize;
    if (info.Method == EntryMethod::Raw) return info.Offset;
    return std::nullopt;
}

EntryInfo Archive::Entry(std::uint32_t entry) const {
    EntryInfo info;
    info.Number = entry;
    info.Offset = entry <= EntryCount() ? Slot(entry) : 0;
    if (!IsPresent(entry)) return info;

    const std::uint64_t size = Size();
    const std::uint64_t held = size > info.Offset ? size - info.Offset : 0;
    if (Edition() == quarrow::Edition::EditionMacShareware) {
        const std::int32_t length = table_->MacLength(entry);
        info.Method = EntryMethod::Raw;
        // Slots 500 and then 300 give a length of -200, reported as negative with size 0.
        info.NegativeLength = length < 0;
        info.Size = info.NegativeLength ? 0 : static_cast<std::uint32_t>(length);
        info.Packed = std::min<std::uint64_t>(info.Size, held);
        info.Truncated = info.Size > held;
        return info;
    }

    // At or past the archive's end the header reads as zero: the entry comes out stored, with
    // extent 4 against 0 held, hence truncated.
    const EntryHeader header = ReadEntryHeader(*source_, info.Offset);
    info.Size = header.unpackedSize;
    if (header.compressed) {
        info.Method = EntryMethod::Lz;
        info.Span = quarrow::InputSpan(*table_, entry);
        // A span of 2 GiB or more runs past the next entry (a marker or a lower
        // offset follows): the entry reaches to the archive's end.
        const std::uint64_t extent = info.Span >= layout::kUnboundedSpan ? held : info.Span;
        info.Packed = std::min(extent, held);
        // A span of 120 with 100 bytes held is truncated; an unbounded span takes what is held as
        // its extent and is not.
        info.Truncated = extent > held;
    } else {
        info.Method = EntryMethod::Stored;
        const std::uint64_t extent = std::uint64_t{layout::kEntryHeaderSize} + header.unpackedSize;
        info.Packed = std::min(extent, held);
        info.Truncated = extent > held;
    }
    return info;
}

}  // namespace quarrow
