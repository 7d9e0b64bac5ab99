// Reads entries of an archive through the library and prints the seconds it took:
//   read_bench all ARCHIVE     every present entry in table order
//   read_bench last ARCHIVE    only the last present entry, with a new reader
#include <chrono>
#include <cstdio>
#include <cstring>

#include <quarrow/quarrow.h>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "all") != 0 && std::strcmp(argv[1], "last") != 0)) {
        std::fprintf(stderr, "usage: read_bench all|last ARCHIVE\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    quarrow::Archive archive = quarrow::Archive::Open(argv[2]);
    quarrow::EntryReader reader(archive);
    quarrow::CountingSink sink;
    std::uint32_t read = 0;
    if (std::strcmp(argv[1], "all") == 0) {
        for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1), ++read)
            reader.Read(i, sink);
    } else {
        std::uint32_t last = archive.EntryCount();
        for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1))
            last = i;
        if (last < archive.EntryCount()) reader.Read(last, sink), ++read;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %u %llu\n", seconds, read, static_cast<unsigned long long>(sink.Count));
    return 0;
}
