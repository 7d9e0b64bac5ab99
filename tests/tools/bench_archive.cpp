// Archives for the extraction benchmark, and the decoder's own time on them.
//   bench_archive make stored|compressed|mixed ARCHIVE LIST TOTAL_MIB ENTRIES
//   (mixed: every third entry stored noise, the others compressed text)
//   bench_archive decode ARCHIVE      (prints the seconds the decoder alone takes)
//   bench_archive data text|binary FILE MIB
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "decode/decompress.h"
#include "support/archive_builder.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"

using namespace quarrow;
using namespace quarrow::testing;

namespace {

enum class Kind { Stored, Compressed, Mixed };

// Both outputs come from one loop, so line i of the list names entry i of the archive. `entries`
// must be at least 1 and no more than the total in bytes, because the mean size is used as a
// divisor below.
int Make(Kind kind, const char* archivePath, const char* listPath, std::size_t totalMiB, std::size_t entries) {
    std::vector<PcEntry> table;
    std::string list;
    std::size_t entrySize = (totalMiB << 20) / entries;
    // One block of text-like data, cut into entries, keeps the generator quick.
    Bytes text = TextLikeData(4 << 20, 1);
    Bytes noise = NoiseData(4 << 20, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        // For a mean of 1000 the sizes run from 500 to 1499: entry 0 gets 500 bytes and entry 1
        // gets 500 + 919 = 1419.
        std::size_t size = entrySize / 2 + (i * 7919) % entrySize;  // sizes vary around the mean
        const bool compressed = kind == Kind::Compressed || (kind == Kind::Mixed && i % 3 != 0);
        const Bytes& source = compressed ? text : noise;
        Bytes data;
        data.reserve(size);
        while (data.size() < size) {
            // The start depends on the entry number, so neighbouring entries are not copies of
            // each other. The modulus leaves at least two source bytes after `from`, so each pass
            // adds something and the loop ends; an entry larger than the block takes several
            // passes.
            std::size_t from = (i * 104729 + data.size()) % (source.size() - 1);
            std::size_t n = std::min(size - data.size(), source.size() - from);
            data.insert(data.end(), source.begin() + from, source.begin() + from + n);
        }
        table.push_back(compressed ? PcEntry::Compressed(std::move(data)) : PcEntry::Stored(std::move(data)));
        // Entries are spread over 16 folders: entry 17 becomes folder1\entry17.dat.
        list += "folder" + std::to_string(i % 16) + "\\entry" + std::to_string(i) + ".dat\r\n";
    }
    Bytes archive = BuildPcArchive(Edition::EditionPcRetail, table);
    std::ofstream(archivePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    std::ofstream(listPath, std::ios::binary) << list;
    return 0;
}

// Reads 32 bits, low byte first: 10 27 00 00 gives 10000. The bytes are widened to unsigned before
// the shift, so a high top byte does not reach a sign bit. The caller must keep at + 3 inside the
// data.
std::uint32_t Word(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

int Decode(const char* archivePath) {
    std::ifstream in(archivePath, std::ios::binary);
    Bytes archive((std::istreambuf_iterator<char>(in)), {});
    std::uint32_t count = Word(archive, 4);
    // The clock starts once the file is in memory, so disk time stays out of the result.
    auto start = std::chrono::steady_clock::now();
    std::uint64_t produced = 0;
    // One set of cells is handed to all entries in turn, as they are decoded in archive order.
    DecodeCells cells;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The offsets start at byte 8, four bytes each. An entry ends where the next one starts,
        // and the last ends with the archive.
        std::uint32_t offset = Word(archive, 8 + 4 * i);
        std::uint32_t next =
            i + 1 < count ? Word(archive, 8 + 4 * (i + 1)) : static_cast<std::uint32_t>(archive.size());
        std::uint32_t header = Word(archive, offset);
        MemorySource source(archive, offset + 4);
        CountingSink sink;
        // The span counts the four header bytes that the source has already skipped. The mask
        // takes the low 29 bits as the unpacked size; the top three are not looked at, so every
        // entry goes through the decoder.
        DecompressEntry(source, sink, next - offset, header & 0x1FFFFFFF, cells);
        produced += sink.Count;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %llu\n", seconds, static_cast<unsigned long long>(produced));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A kind other than compressed or mixed is taken as stored.
    if (argc == 7 && std::strcmp(argv[1], "make") == 0)
        return Make(std::strcmp(argv[2], "compressed") == 0 ? Kind::Compressed
                    : std::strcmp(argv[2], "mixed") == 0    ? Kind::Mixed
                                                            : Kind::Stored,
                    argv[3], argv[4], std::stoul(argv[5]), std::stoul(argv[6]));
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "data") == 0) {
        std::size_t size = std::stoul(argv[4]) << 20;
        Bytes data = std::strcmp(argv[2], "text") == 0 ? TextLikeData(size, 7) : BinaryLikeData(size, 7);
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: bench_archive make stored|compressed|mixed ARCHIVE LIST TOTAL_MIB ENTRIES\n"
                 "       bench_archive decode ARCHIVE\n"
                 "       bench_archive data text|binary FILE MIB\n");
    return 2;
}
