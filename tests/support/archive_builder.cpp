/*
 * Builds whole archives in memory as byte vectors. Both builders size the vector for the head and
 * table first, then go through the entries in order, writing each table slot from the vector's
 * current end just before the entry's bytes are appended there. An override in an entry replaces
 * only the value or bytes it names, so a test can make one field disagree with the rest of the
 * archive.
 */
#include "support/archive_builder.h"

#include "quarrow/lz_encoder.h"
#include "support/sample_data.h"

namespace quarrow::testing {
namespace {

void PutLittleEndian(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutBigEndian(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}

// ORed into the header word beside the size: 5000 bytes (0x1388) of compressed data give
// 0x20001388.
constexpr std::uint32_t kCompressedFlag = 0x20000000;

}  // namespace

Bytes BuildPcArchive(Edition edition, const std::vector<PcEntry>& entries, const Bytes& trailer) {
    const bool demo = edition == Edition::EditionDemo;
    // A demo starts with the count, while the other editions put the identifier before it, so the
    // count sits four bytes before the table in both cases.
    const std::size_t tableStart = demo ? 4 : 8;
    Bytes out(tableStart + 4 * entries.size(), 0);
    if (!demo) PutLittleEndian(out, 0, static_cast<std::uint32_t>(edition));
    PutLittleEndian(out, tableStart - 4, static_cast<std::uint32_t>(entries.size()));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PcEntry& entry = entries[i];
        // A marker fills its table slot with all ones and appends nothing, so the entry after it
        // starts where the marker would have.
        std::uint32_t offset =
            entry.kind == PcEntry::Kind::Marker ? 0xFFFFFFFF : static_cast<std::uint32_t>(out.size());
        PutLittleEndian(out, tableStart + 4 * i, entry.offset.value_or(offset));
        if (entry.kind == PcEntry::Kind::Marker) continue;

        bool compressed = entry.kind == PcEntry::Kind::Compressed;
        // The size is that of the unpacked data even when the payload is compressed; the
        // compressed length is not recorded.
        std::uint32_t header = static_cast<std::uint32_t>(entry.data.size()) | (compressed ? kCompressedFlag : 0);
        out.resize(out.size() + 4);
        PutLittleEndian(out, out.size() - 4, entry.header.value_or(header));
        // A given stream goes in as it stands for either kind, while the header still follows data
        // unless that is overridden too.
        const Bytes payload = entry.stream ? *entry.stream : compressed ? LzEncode(entry.data) : entry.data;
        out.insert(out.end(), payload.begin(), payload.end());
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes BuildMacArchive(const std::vector<MacEntry>& entries, const Bytes& trailer) {
    Bytes out(8 + 8 * entries.size(), 0);
    PutBigEndian(out, 0, 25);
    PutBigEndian(out, 4, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MacEntry& entry = entries[i];
        PutBigEndian(out, 8 + 8 * i, entry.offset.value_or(static_cast<std::uint32_t>(out.size())));
        // An override changes only the table: the data is appended in full whatever size is
        // written here, and later offsets still count it.
        PutBigEndian(out, 12 + 8 * i, entry.storedSize.value_or(static_cast<std::uint32_t>(entry.data.size())));
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes BuildMacRetailArchive() { return {0, 0, 0, 24, 0, 0, 0, 0}; }

std::vector<Bytes> SoundAndCutArchives(int count) {
    std::vector<PcEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(i % 4 == 0 ? PcEntry::Stored(NoiseData(3000 + 53 * i, i))
                                     : PcEntry::Compressed(TextLikeData(6000 + 41 * i, i)));
    const Bytes sound = BuildPcArchive(Edition::EditionPcRetail, entries);
    std::vector<Bytes> archives;
    // An archive of 9000 bytes is returned at 9000, 6000 and 8993 bytes. There is no trailer, so
    // the last cut falls in the final entry.
    for (std::size_t cut : {sound.size(), sound.size() * 2 / 3, sound.size() - 7})
        archives.emplace_back(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(cut));
    return archives;
}

Bytes ToBytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string ToString(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace quarrow::testing
