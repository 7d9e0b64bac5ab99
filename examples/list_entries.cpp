// Lists the entries of a Valdrekka archive with the quarrow library:
//   list_entries ARCHIVE [NAME_LIST]
// One line per present entry: number, method, size, path. Built against an
// installed library with find_package(quarrow CONFIG) or pkg-config quarrow.
#include <cstdio>
#include <exception>

#include <quarrow/quarrow.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_entries ARCHIVE [NAME_LIST]\n");
        return 2;
    }
    try {
        quarrow::Archive archive = quarrow::Archive::Open(argv[1]);
        std::printf("%s archive, %u entries, %u present\n", quarrow::EditionKey(archive.Edition()).data(),
                    archive.EntryCount(), archive.PresentCount());
        quarrow::NameList names;
        if (argc > 2) names = quarrow::NameList::LoadFromFile(argv[2]);

        quarrow::EntryReader reader(archive);
        for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1)) {
            quarrow::EntryInfo entry = archive.Entry(i);
            const char* method = entry.Method == quarrow::EntryMethod::Lz ? "lz" : "stored";
            if (entry.NegativeLength) {
                std::printf("%8u  %-6s  %10s  (its length is negative)\n", i, method, "-");
                continue;
            }
            std::printf("%8u  %-6s  %10llu  %s\n", i, method, static_cast<unsigned long long>(entry.Size),
                        reader.PathOf(i, &names).Display.c_str());
        }
        return 0;
    } catch (const quarrow::Failure& failure) {
        std::fprintf(stderr, "list_entries: %s\n", failure.Message().c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "list_entries: %s\n", failure.what());
        return 1;
    }
}
