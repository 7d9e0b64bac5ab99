#include "quarrow/entry_reader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "archive/entry_header.h"
#include "archive/layout.h"
#include "decode/decompress.h"
#include "quarrow/failure.h"
#include "read/mac_buffer.h"
#include "read/stored_copy.h"

namespace quarrow {
namespace {

constexpr std::uint32_t kNone = NoEntry;  // before the first present entry
// The most stream bytes a decode takes past its span: its last group starts below it.
constexpr std::uint64_t kLongestGroup = 17;

struct PcEntry {
    std::uint32_t offset;
    std::uint64_t dataStart;
    EntryHeader header;
};

}  // namespace

// The state that carries from entry to entry in a full run. Cells, piece buffer and
// Mac buffer change only in compressed, stored and Mac entries respectively, so
// each keeps its own place. Places are present entries: "before entry e".
struct EntryReader::State {
    explicit State(const Archive& archive) : archive(archive), table(archive) {
        cellsBefore[First()] = DecodeCells{};
        piecesBefore = macBefore = First();
    }

    std::uint32_t First() const { return table.NextPresent(0); }
    std::uint32_t After(std::uint32_t entry) const { return table.NextPresent(entry + 1); }

    PcEntry Pc(std::uint32_t entry) const {
        std::uint32_t offset = table.Slot(entry);
        return {offset, std::uint64_t{offset} + layout::kEntryHeaderSize, ReadEntryHeader(archive.Source(), offset)};
    }
    // The same from what Archive::Entry read of its header already.
    static PcEntry Pc(const EntryInfo& info) {
        return {static_cast<std::uint32_t>(info.Offset), std::uint64_t{info.Offset} + layout::kEntryHeaderSize,
                EntryHeader{static_cast<std::uint32_t>(info.Size), info.Method == EntryMethod::Lz}};
    }

    DecodeResult Decode(std::uint32_t entry, const PcEntry& pc, DecodeCells& cells, ByteSink* sink,
                        std::optional<std::uint32_t> watch = std::nullopt, bool positionsOnly = false) {
        ArchiveRangeSource source(archive.Source(), pc.dataStart);
        CountingSink discard;
        return decoder.Decompress(source, sink ? *sink : discard, table.InputSpan(entry), pc.header.unpackedSize, cells,
                                  watch, positionsOnly);
    }

    void CellsBefore(std::uint32_t entry, DecodeCells& cells);
    void PiecesBefore(std::uint32_t entry);
    void MacBefore(std::uint32_t entry);

    std::int32_t MacLength(std::uint32_t entry) const { return table.MacLength(entry); }
    bool MacHeld(std::uint32_t entry) const {
        std::int32_t length = MacLength(entry);
        return length >= 0 && std::uint64_t{table.Slot(entry)} + static_cast<std::uint32_t>(length) <= archive.Size();
    }

    const Archive& archive;
    const Archive& table;  // the table's walk: present entries, slots, lengths, spans
    Decoder decoder;
    StoredCopier copier;

    std::map<std::uint32_t, DecodeCells> cellsBefore;  // wherever they are known
    PieceBuffer pieces{};
    std::uint32_t piecesBefore;
    MacBuffer mac;
    std::uint32_t macBefore;
};

// From the nearest place before `entry` where the cells are known, decoding the
// compressed entries in between without output. First the nearest compressed entry
// is tried on its own: if its cells do not depend on its predecessors, the replay
// starts there.
void EntryReader::State::CellsBefore(std::uint32_t entry, DecodeCells& cells) {
    auto known = std::prev(cellsBefore.upper_bound(entry));
    for (std::uint32_t j = table.PreviousPresent(entry); j != kNone && j >= known->first;
         j = table.PreviousPresent(j)) {
        PcEntry pc = Pc(j);
        if (!pc.header.compressed) continue;
        DecodeCells probe{};
        if (j > known->first && Decode(j, pc, probe, nullptr).CellsSelfDetermined) {
            cellsBefore[After(j)] = probe;
            known = cellsBefore.find(After(j));
        }
        break;
    }
    cells = known->second;
    for (std::uint32_t j = known->first; j < entry; j = After(j)) {
        PcEntry pc = Pc(j);
        if (pc.header.compressed) Decode(j, pc, cells, nullptr);
        cellsBefore[After(j)] = cells;
    }
}

// From the nearest stored entry that fills the piece buffer on its own, or from
// the place the reader already knows, or from the run's start.
void EntryReader::State::PiecesBefore(std::uint32_t entry) {
    std::uint32_t start = piecesBefore <= entry ? piecesBefore : First();
    if (piecesBefore > entry) pieces.fill(0);
    for (std::uint32_t j = table.PreviousPresent(entry); j != kNone && j >= start; j = table.PreviousPresent(j)) {
        PcEntry pc = Pc(j);
        if (!pc.header.compressed && StoredEntryFillsPieces(archive.Size(), pc.dataStart, pc.header.unpackedSize)) {
            start = j;
            break;
        }
    }
    for (std::uint32_t j = start; j < entry; j = After(j)) {
        PcEntry pc = Pc(j);
        if (!pc.header.compressed)
            copier.Copy(archive.Source(), pc.dataStart, pc.header.unpackedSize, nullptr, &pieces);
    }
    piecesBefore = entry;
}

void EntryReader::State::MacBefore(std::uint32_t entry) {
    std::uint32_t start = macBefore <= entry ? macBefore : First();
    if (macBefore > entry) mac = MacBuffer();
    for (std::uint32_t j = table.PreviousPresent(entry); j != kNone && j >= start; j = table.PreviousPresent(j)) {
        if (MacHeld(j)) {
            start = j;
            break;
        }
    }
    for (std::uint32_t j = start; j < entry; j = After(j)) {
        std::int32_t length = MacLength(j);
        // A negative length fails before the buffer changes.
        if (length >= 0) mac.Load(archive.Size(), table.Slot(j), static_cast<std::uint32_t>(length));
    }
    macBefore = entry;
}

EntryReader::EntryReader(const Archive& archive) : archive_(archive), state_(std::make_unique<State>(archive)) {}
EntryReader::~EntryReader() = default;

void EntryReader::Read(std::uint32_t entry, ByteSink& sink) { ReadWatched(entry, sink, std::nullopt, nullptr); }

std::uint64_t EntryReader::ReadWatched(std::uint32_t entry, ByteSink& sink, std::optional<std::uint32_t> watch,
                                       const EntryInfo* described) {
    if (!archive_.IsPresent(entry)) Raise<ENoEntry>("Entry " + std::to_string(entry) + " holds no data");
    State& state = *state_;
    const std::uint64_t archiveSize = archive_.Size();

    if (archive_.Edition() == Edition::EditionMacShareware) {
        std::int32_t length = state.MacLength(entry);
        if (length < 0) Raise<ERangeError>("Range check error");
        if (!state.MacHeld(entry)) state.MacBefore(entry);
        state.mac.Load(archiveSize, archive_.Slot(entry), static_cast<std::uint32_t>(length));
        state.macBefore = state.After(entry);
        state.mac.WriteTo(archive_.Source(), sink);
        return 0;
    }

    const PcEntry pc = described ? State::Pc(*described) : state.Pc(entry);
    // Where the cells are known before this entry, they are known after it too.
    auto known = state.cellsBefore.find(entry);
    if (!pc.header.compressed) {
        if (known != state.cellsBefore.end()) state.cellsBefore[state.After(entry)] = known->second;
        const bool held = pc.dataStart + pc.header.unpackedSize <= archiveSize;
        if (!held) state.PiecesBefore(entry);
        const bool track = state.piecesBefore == entry;
        // A sink that fails half-way leaves the piece buffer half-way and its place
        // here, so the next read copies this entry over it again: copying an entry
        // gives the same buffer from that as from the one before it.
        state.copier.Copy(archive_.Source(), pc.dataStart, pc.header.unpackedSize, &sink,
                          track ? &state.pieces : nullptr);
        if (track) state.piecesBefore = state.After(entry);
        return 0;
    }

    bool exact = known != state.cellsBefore.end();
    DecodeCells cells = exact ? known->second : DecodeCells{};
    if (!sink.NeedsTheBytes()) {
        // Where the output lands does not depend on the cells: the stream is followed
        // without its bytes, and what it leaves of the cells is kept nowhere.
        const DecodeResult followed = state.Decode(entry, pc, cells, &sink, watch, /*positionsOnly=*/true);
        if (state.piecesBefore == entry) state.piecesBefore = state.After(entry);
        return followed.OutputAtWatch;
    }
    const std::uint32_t span = state.table.InputSpan(entry);
    if (!exact && pc.dataStart + span + kLongestGroup > archiveSize) {
        // The stream may run out, and the cells then supply bytes. Whether the output
        // depends on them is found out on the side before anything is written.
        DecodeCells probe{};
        if (state.Decode(entry, pc, probe, nullptr).OutputUsedIncomingCells) {
            state.CellsBefore(entry, cells);
            exact = true;
        }
    }
    DecodeResult result = state.Decode(entry, pc, cells, &sink, watch);
    if (exact || result.CellsSelfDetermined) state.cellsBefore[state.After(entry)] = cells;
    if (state.piecesBefore == entry) state.piecesBefore = state.After(entry);
    return result.OutputAtWatch;
}

std::string EntryReader::MacExtension(std::uint32_t entry) {
    if (!archive_.IsPresent(entry)) Raise<ENoEntry>("Entry " + std::to_string(entry) + " holds no data");
    State& state = *state_;
    std::int32_t length = state.MacLength(entry);
    if (length < 0) Raise<ERangeError>("Range check error");
    std::uint8_t first[4] = {};
    if (state.MacHeld(entry)) {
        archive_.Source().ReadAt(archive_.Slot(entry), first,
                                 std::min<std::size_t>(4, static_cast<std::uint32_t>(length)));
    } else {
        state.MacBefore(entry);
        MacBuffer after = state.mac;
        after.Load(archive_.Size(), archive_.Slot(entry), static_cast<std::uint32_t>(length));
        after.FirstBytes(archive_.Source(), first);
    }
    return GuessExtension(entry, first, static_cast<std::uint32_t>(length));
}

EntryPath EntryReader::PathOf(std::uint32_t entry, const NameList* names) {
    if (archive_.Edition() == Edition::EditionMacShareware) return MacEntryPath(entry, MacExtension(entry));
    if (names == nullptr || entry >= names->Count()) return PcEntryPath({}, entry);
    return PcEntryPath(names->Line(entry), entry);
}

}  // namespace quarrow
