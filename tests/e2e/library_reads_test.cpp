// Entries read through the library against the files of a full quarrow run, on
// sound and damaged archives, in every order: table order, reversed, shuffled, and
// each entry alone with a reader of its own. Damage is made where the format lets
// state carry from one entry to the next: archives cut inside a compressed or a
// stored entry, entries whose headers claim more than they hold, table offsets
// moved to the archive's end, Mac entries that run past it.
#include <algorithm>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "quarrow/entry_reader.h"
#include "support/extraction_fixture.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"

namespace quarrow::testing {
namespace {

using Order = std::vector<std::uint32_t>;

struct DamagedCase {
    std::string name;
    Edition edition;
    std::uint32_t seed;
    bool cut;          // cut the archive inside its entry data
    bool moveOffsets;  // move some table offsets close to the (new) end
};

void PutWord(Bytes& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (bigEndian ? 3 - i : i)));
}

Bytes SomeData(std::mt19937& random) {
    std::size_t size = random() % 3 == 0 ? random() % 64 : random() % 20000;
    switch (random() % 3) {
    case 0: return TextLikeData(size, random());
    case 1: return RunData(size, random());
    default: return NoiseData(size, random());
    }
}

Bytes BuildDamaged(const DamagedCase& c) {
    std::mt19937 random(c.seed);
    const bool mac = c.edition == Edition::EditionMacShareware;
    const std::uint32_t count = 6 + random() % 10;
    Bytes archive;
    if (mac) {
        std::vector<MacEntry> entries;
        for (std::uint32_t i = 0; i < count; ++i)
            entries.push_back(random() % 6 == 0 ? MacEntry::Absent() : MacEntry::Of(SomeData(random)));
        archive = BuildMacArchive(entries);
    } else {
        std::vector<PcEntry> entries;
        for (std::uint32_t i = 0; i < count; ++i) {
            Bytes data = SomeData(random);
            PcEntry entry = random() % 2 ? PcEntry::Compressed(data) : PcEntry::Stored(data);
            if (random() % 7 == 0) entry = PcEntry::Marker();
            // A header that claims more than the entry holds runs into what follows.
            if (entry.kind != PcEntry::Kind::Marker && random() % 4 == 0)
                entry.header = static_cast<std::uint32_t>(data.size() + 1 + random() % 30000) |
                               (entry.kind == PcEntry::Kind::Compressed ? 0x20000000u : 0u);
            entries.push_back(entry);
        }
        archive = BuildPcArchive(c.edition, entries);
    }

    const std::size_t tableStart = c.edition == Edition::EditionDemo ? 4 : 8;
    const std::size_t slotSize = mac ? 8 : 4;
    const std::size_t tableEnd = tableStart + slotSize * count;
    if (c.cut) archive.resize(tableEnd + (archive.size() - tableEnd) * (30 + random() % 60) / 100);
    if (c.moveOffsets && mac) {
        for (int k = 0; k < 3; ++k) {
            std::uint32_t entry = random() % count;
            auto offset = static_cast<std::uint32_t>(
                archive.size() - std::min<std::size_t>(archive.size() - tableEnd, 1 + random() % 40));
            PutWord(archive, tableStart + slotSize * entry, offset, true);
            PutWord(archive, tableStart + slotSize * entry + 4, 1, true);
        }
    } else if (c.moveOffsets) {
        // A tail of small headers for entries moved there, so that none claims more
        // than a few KiB; one entry starts two bytes before the end, its header cut.
        const std::size_t tailStart = archive.size();
        for (int word = 0; word < 12; ++word) {
            archive.resize(archive.size() + 4);
            PutWord(archive, archive.size() - 4, (random() % 4000) | (random() % 2 ? 0x20000000u : 0u), false);
        }
        for (int k = 0; k < 3; ++k)
            PutWord(archive, tableStart + slotSize * (random() % count),
                    static_cast<std::uint32_t>(tailStart + 4 * (random() % 12)), false);
        // Streams that end at once: literals that do not arrive repeat the byte the
        // cells hold, copies that do not arrive take the cells' ring position.
        for (Bytes stream : {Bytes{0x03, 0x41, 0x42}, Bytes{0xFF}}) {
            PutWord(archive, tableStart + slotSize * (random() % count), static_cast<std::uint32_t>(archive.size()),
                    false);
            archive.resize(archive.size() + 4);
            PutWord(archive, archive.size() - 4, 0x20000000u | (64 + random() % 200), false);
            archive.insert(archive.end(), stream.begin(), stream.end());
        }
        PutWord(archive, tableStart + slotSize * (random() % count), static_cast<std::uint32_t>(archive.size() - 2),
                false);
    }
    return archive;
}

std::string NameList(std::uint32_t count) {
    std::string list;
    for (std::uint32_t i = 0; i < count; ++i) list.append("e").append(std::to_string(i)).append(".bin\r\n");
    return list;
}

std::uint32_t ProgressSteps(const std::string& out) {
    std::uint32_t steps = 0;
    for (auto at = out.find("%\b\b\b\b"); at != std::string::npos; at = out.find("%\b\b\b\b", at + 1)) ++steps;
    return steps;
}

class LibraryReads : public ExtractionTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(LibraryReads, EveryEntryInEveryOrderIsWhatTheFullRunWrote) {
    const DamagedCase& c = GetParam();
    const Bytes bytes = BuildDamaged(c);
    MemoryArchiveSource source(bytes);
    const std::uint32_t count = Archive::Open(std::make_unique<MemoryArchiveSource>(bytes)).EntryCount();
    auto run = Extract(bytes, NameList(count), c.edition);
    auto files = Outputs();

    Archive archive = Archive::Open(std::make_unique<MemoryArchiveSource>(bytes));
    // Entries the run finished (a Mac run ends at a negative length).
    Order finished;
    const std::uint32_t handled = ProgressSteps(run.out);
    for (std::uint32_t i = archive.NextPresent(0); i < handled; i = archive.NextPresent(i + 1)) finished.push_back(i);
    ASSERT_EQ(run.status == 0, handled == archive.EntryCount()) << run.out;

    EntryReader names(archive);
    auto expected = [&](std::uint32_t entry) {
        auto found = files.find(names.PathOf(entry, nullptr).Display);
        if (c.edition != Edition::EditionMacShareware)
            found = files.find(std::string("e").append(std::to_string(entry)).append(".bin"));
        EXPECT_NE(found, files.end()) << "entry " << entry;
        return found == files.end() ? std::string() : found->second;
    };
    auto readAll = [&](EntryReader& reader, const Order& order, const char* how) {
        for (std::uint32_t entry : order) {
            MemorySink sink;
            reader.Read(entry, sink);
            ASSERT_EQ(ToString(sink.Bytes()), expected(entry)) << how << ", entry " << entry;
        }
    };

    EntryReader forward(archive);
    readAll(forward, finished, "table order");
    Order reversed(finished.rbegin(), finished.rend());
    EntryReader backward(archive);
    readAll(backward, reversed, "reversed");
    Order shuffled = finished;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(c.seed));
    EntryReader mixed(archive);
    readAll(mixed, shuffled, "shuffled");
    for (std::uint32_t entry : finished) {
        EntryReader alone(archive);
        readAll(alone, {entry}, "alone");
    }
}

std::vector<DamagedCase> Cases() {
    std::vector<DamagedCase> cases;
    const std::pair<Edition, const char*> editions[] = {{Edition::EditionDemo, "Demo"},
                                                        {Edition::EditionPcShareware, "PcShareware"},
                                                        {Edition::EditionPcRetail, "PcRetail"},
                                                        {Edition::EditionMacShareware, "MacShareware"}};
    for (auto [edition, name] : editions) {
        cases.push_back({std::string(name) + "Sound", edition, 11, false, false});
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            cases.push_back({std::string(name) + "Cut" + std::to_string(seed), edition, seed, true, false});
            cases.push_back(
                {std::string(name) + "CutAndMoved" + std::to_string(seed), edition, 100 + seed, true, true});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Archives, LibraryReads, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quarrow::testing
