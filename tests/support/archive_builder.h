// Writes archives of every extractable edition from a list of entries, for tests,
// benchmarks and the sample.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quarrow/edition.h"

namespace quarrow::testing {

using Bytes = std::vector<std::uint8_t>;

struct PcEntry {
    enum class Kind { Stored, Compressed, Marker };
    Kind kind = Kind::Stored;
    Bytes data;                           // the entry's unpacked bytes
    std::optional<std::uint32_t> header;  // a header word other than the one data implies
    std::optional<Bytes> stream;          // raw bytes after the header instead of the encoded data
    std::optional<std::uint32_t> offset;  // a table offset other than where the entry lands

    static PcEntry Stored(Bytes data) { return {Kind::Stored, std::move(data), {}, {}, {}}; }
    static PcEntry Compressed(Bytes data) { return {Kind::Compressed, std::move(data), {}, {}, {}}; }
    static PcEntry Marker() { return {Kind::Marker, {}, {}, {}, {}}; }
};

// A demo (no identifier), PC shareware or PC retail archive: head, table, then each
// entry's header and bytes in table order, then `trailer`.
Bytes BuildPcArchive(Edition edition, const std::vector<PcEntry>& entries, const Bytes& trailer = {});

struct MacEntry {
    Bytes data;
    std::optional<std::uint32_t> storedSize;  // the table's size field; 0 makes the entry absent
    std::optional<std::uint32_t> offset;

    static MacEntry Of(Bytes data) { return {std::move(data), {}, {}}; }
    static MacEntry Absent() { return {{}, 0, {}}; }
};

// A Mac shareware archive: big-endian identifier 25, count and (offset, size) pairs,
// then each entry's bytes.
Bytes BuildMacArchive(const std::vector<MacEntry>& entries, const Bytes& trailer = {});

// A Mac retail archive: only its identifier matters.
Bytes BuildMacRetailArchive();

// For the tests that compare runs on any number of threads: a PC retail archive of
// `count` entries of a few thousand bytes, every fourth stored noise, the others
// compressed text; whole, and cut at two places where the decode cells and the
// piece buffer carry from one entry into the next.
std::vector<Bytes> SoundAndCutArchives(int count);

Bytes ToBytes(const std::string& text);
std::string ToString(const Bytes& bytes);

}  // namespace quarrow::testing
