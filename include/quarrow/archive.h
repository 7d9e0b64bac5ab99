// An open archive: its edition and its entry table.
//
// Opening reads the head only (identifier, count, table), prints nothing and
// validates nothing: every table is read as the format reads it, also a damaged
// one. Memory is bounded by the archive, not by what its head claims: table
// slots past the archive's end all read as zero and take no memory, so a
// 9-byte archive that announces 400 million entries opens in constant space.
//
// An Archive is immutable once open; its methods may be called from several
// threads at once. Reading entry data is the EntryReader's job (entry_reader.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quarrow/archive_source.h"
#include "quarrow/edition.h"

namespace quarrow {

// No entry: the marker that demo and PC tables hold for an entry without data, and
// what the library gives wherever an entry number is asked for and there is none.
inline constexpr std::uint32_t NoEntry = 0xFFFFFFFF;

enum class EntryMethod : std::uint8_t {
    Absent,  // holds no data
    Stored,  // demo and PC: the bytes after the header, unchanged
    Lz,      // demo and PC: an LZ stream after the header
    Raw,     // Mac shareware: the bytes up to the next entry's offset
};

struct EntryInfo {
    std::uint32_t Number = 0;
    EntryMethod Method = EntryMethod::Absent;
    std::uint32_t Offset = 0;     // the table's slot (for an absent PC entry maybe the marker)
    std::uint64_t Size = 0;       // the bytes it extracts to
    std::uint64_t Packed = 0;     // the bytes of the archive it takes, up to its end (EntryExtents::Packed: room)
    std::uint32_t Span = 0;       // Lz: the input span that limits its stream (header included)
    bool Truncated = false;       // the archive ends inside the entry
    bool NegativeLength = false;  // Mac: the next slot lies below its own; reading it raises ERangeError

    bool Present() const noexcept { return Method != EntryMethod::Absent; }
};

class Archive {
public:
    // Opens the file and reads its table. Raises EFOpenError for a file that cannot
    // be opened, ERangeError "Range check error" for a count whose offsets table
    // ((count + 1) x 4 bytes) would reach 2 GiB.
    static Archive Open(const std::string& path);
    static Archive Open(std::unique_ptr<ArchiveSource> source);
    // The same, for tools: a table that cannot be read raises ERangeError with a
    // message for people that begins with `name`: "not a .vdk archive of a known
    // edition" (a demo archive has no identifier, so any other file reads as one,
    // with an absurd count) or "its head claims a table of more than 2 GiB".
    static Archive OpenExplained(std::unique_ptr<ArchiveSource> source, const std::string& name);
    // What the programs tell of an archive whose layout is not known (Mac retail),
    // beginning with `name`.
    static std::string LayoutUnknownMessage(const std::string& name);

    // The edition alone, from the first word; reads nothing else.
    static quarrow::Edition DetectEdition(const ArchiveSource& source);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    quarrow::Edition Edition() const noexcept;
    // Mac retail archives are recognised but their layout is not known: no entries.
    bool LayoutKnown() const noexcept { return Edition() != quarrow::Edition::EditionMacRetail; }

    std::uint32_t EntryCount() const noexcept;
    std::uint32_t PresentCount() const noexcept;
    bool IsPresent(std::uint32_t entry) const noexcept;
    // The first present entry at or after `entry`, or EntryCount() when none is left.
    // Skips the slots past the archive's end at once.
    std::uint32_t NextPresent(std::uint32_t entry) const noexcept;
    // Slot i of the offsets table (0 <= i <= EntryCount(); the last holds the
    // archive's size, at most 0xFFFFFFFF).
    std::uint32_t Slot(std::uint32_t index) const noexcept;
    std::uint64_t Size() const noexcept;

    // What the table and the entry's header say of entry i (one 4-byte read for a
    // demo or PC entry). O(1) but for the marker scan of an Lz span.
    EntryInfo Entry(std::uint32_t entry) const;
    // Where the bytes of a stored or Mac entry that lies wholly inside the archive
    // begin: its bytes are then those of the archive from there, exactly as a full
    // run writes them. Nothing for any other entry (compressed, cut by the
    // archive's end, absent).
    std::optional<std::uint64_t> BytesAt(const EntryInfo& info) const;

    const ArchiveSource& Source() const noexcept;

    // What readers walk by, each O(1) or O(log n) but for the marker scan of a span.
    // The last present entry before `entry`, or NoEntry.
    std::uint32_t PreviousPresent(std::uint32_t entry) const noexcept;
    // A present Mac entry's length: the next slot minus its own, negative where that
    // lies below it.
    std::int32_t MacLength(std::uint32_t entry) const noexcept;
    // A present demo or PC entry's input span: the bytes from its offset to the next
    // slot that holds one (or the archive's size), modulo 2^32.
    std::uint32_t InputSpan(std::uint32_t entry) const noexcept;

    // Where the head ends by what it claims: the identifier, the count and a table
    // of EntryCount() entries (0 for Mac retail). Past Size() the table does not fit
    // in the file: its slots past the end read as zero.
    std::uint64_t HeadEnd() const noexcept;

    // The table as read (opaque: the library's own).
    struct Table;

private:
    Archive(std::unique_ptr<ArchiveSource> source, std::unique_ptr<const Table> table);

    std::unique_ptr<ArchiveSource> source_;
    std::unique_ptr<const Table> table_;
};

}  // namespace quarrow
