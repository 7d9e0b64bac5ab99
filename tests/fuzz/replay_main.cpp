// Runs files through a fuzz harness without libFuzzer:
//   fuzz_replay decoder|index|whole|vdk PATH...   (files, or folders of files)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/harnesses.h"

namespace {

using Harness = int (*)(const std::uint8_t*, std::size_t);

// Returns 1 for the caller's tally whatever the harness returns, so an input that a harness turns
// down with -1 counts too. A failed property aborts inside the harness and never gets back here.
int ReplayFile(Harness harness, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    harness(bytes.data(), bytes.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay decoder|index|whole|vdk PATH...\n");
        return 2;
    }
    Harness harness = std::strcmp(argv[1], "decoder") == 0 ? quarrow::fuzz::DecoderAgainstReference
                      : std::strcmp(argv[1], "index") == 0 ? quarrow::fuzz::IndexReader
                      : std::strcmp(argv[1], "whole") == 0 ? quarrow::fuzz::WholeRun
                      : std::strcmp(argv[1], "vdk") == 0   ? quarrow::fuzz::VdkCommands
                                                           : nullptr;
    // An unknown harness name ends with 2, like a missing argument, which keeps both apart from
    // the 1 for no inputs.
    if (harness == nullptr) return 2;
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            // Folders are read one level deep; subfolders are passed over.
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) replayed += ReplayFile(harness, entry.path());
        } else if (std::filesystem::exists(path)) {
            replayed += ReplayFile(harness, path);
        }
    }
    std::printf("%d inputs replayed through the %s harness\n", replayed, argv[1]);
    // Replaying nothing is a failure, so a mistyped path or an empty folder can't pass for a good
    // run.
    return replayed > 0 ? 0 : 1;
}
