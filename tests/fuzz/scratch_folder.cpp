/*
 * Keeps one temporary folder per process and reads and writes files in it by name. The other
 * functions reach the folder through ScratchFolder(), whose local static creates it on the first
 * call, so no set-up call is needed.
 */
#include "fuzz/scratch_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace quarrow::fuzz {
namespace {

struct Scratch {
    Scratch() {
        // A folder of this process's own, on every system.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            auto candidate = std::filesystem::temp_directory_path() / ("quarrow-fuzz-" + std::to_string(random()));
            // create_directory returns false for a folder that already exists, so a number in use
            // leads to another try instead of a shared folder.
            if (std::filesystem::create_directory(candidate)) path = candidate;
        }
        if (path.empty()) std::abort();
    }
    ~Scratch() {
        // With an error code remove_all reports failure without throwing, which would end the
        // program in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
    static Scratch scratch;
    return scratch.path;
}

void EmptyScratchFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder()))
        std::filesystem::remove_all(entry.path());
}

std::string ReadScratchFile(std::string_view name) {
    std::ifstream in(ScratchFolder() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path WriteScratchFile(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    auto path = ScratchFolder() / name;
    // Truncating drops a longer file's old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace quarrow::fuzz
