#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "commands.h"
#include "fuzz/check.h"
#include "fuzz/harnesses.h"
#include "fuzz/input_reader.h"
#include "fuzz/scratch_folder.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"

#ifdef _WIN32
#include <io.h>
#define dup2 _dup2
#define open _open
#else
#include <unistd.h>
#endif

namespace quarrow::fuzz {
namespace {

// Entries whose bytes take longer than this to go through are left to the other
// harnesses: a Mac entry may run 2 GiB past the archive's end, as specified.
constexpr std::uint64_t kLargestWrite = 8 << 20;

// What vdk writes on standard output goes nowhere; only what it does and the
// statuses count. Standard error stays: the fuzzer reports there.
void SilenceStandardOutput() {
    static const bool silenced = [] {
        int nowhere = ::open(
#ifdef _WIN32
            "NUL",
#else
            "/dev/null",
#endif
            O_WRONLY);
        ::dup2(nowhere, 1);
        return true;
    }();
    (void)silenced;
}

void CheckStatus(int status) { FUZZ_CHECK(status == 0 || status == 1 || status == 2); }

template <class Command>
void Run(Command command) {
    try {
        CheckStatus(command());
    } catch (const Failure&) {
        // A command that cannot run says so and exits with 2.
    } catch (const vdk::OutputClosed&) {}
}

}  // namespace

int VdkCommands(const std::uint8_t* data, std::size_t size) {
    SilenceStandardOutput();
    InputReader input(data, size);
    std::size_t listLength = input.Byte() | std::size_t{input.Byte()} << 8;
    std::vector<std::uint8_t> list = input.Bytes(listLength);
    std::vector<std::uint8_t> archiveBytes = input.Rest();

    EmptyScratchFolder();
    auto archivePath = WriteScratchFile("in.vdk", archiveBytes);
    auto listPath = WriteScratchFile("list.txt", list);
    std::optional<Archive> archive;
    try {
        archive = Archive::Open(archivePath.string());
    } catch (const Failure&) {
        return 0;
    }
    // Unlike a full run, vdk reads on past a Mac entry of negative length.
    std::uint64_t bytes = 0;
    for (std::uint32_t i = archive->NextPresent(0); i < archive->EntryCount(); i = archive->NextPresent(i + 1))
        bytes += archive->Entry(i).Size;
    if (bytes > kLargestWrite) return -1;

    vdk::CommonOptions common;
    common.archive = archivePath.string();
    common.names = listPath.string();
    common.progress = "never";
    common.quiet = true;
    for (const char* format : {"text", "json"}) {
        vdk::ListOptions listing;
        listing.format = format;
        listing.longFormat = true;
        listing.hash = "crc32";
        Run([&] { return vdk::RunList(common, listing); });
    }
    vdk::TestOptions testing;
    Run([&] { return vdk::RunTest(common, testing); });
    vdk::TestOptions json;
    json.format = "json";
    Run([&] { return vdk::RunTest(common, json); });

    // One entry by number, another by the name it is listed under.
    std::uint32_t first = archive->NextPresent(0);
    if (first < archive->EntryCount()) {
        vdk::CatOptions byNumber{std::string(1, '#').append(std::to_string(first)), true};
        Run([&] { return vdk::RunCat(common, byNumber); });
        vdk::Output quiet(true);
        try {
            vdk::Session session(common, quiet);
            vdk::CatOptions byName{
                session.NameOf(archive->NextPresent(first + 1) < archive->EntryCount() ? archive->NextPresent(first + 1)
                                                                                       : first),
                true};
            Run([&] { return vdk::RunCat(common, byName); });
        } catch (const Failure&) {}
    }

    // Extraction writes below its folder only, and leaves no temporary file: with
    // later entries written over earlier ones, every file there is the path of an
    // entry (a name list may well name a file like a temporary one).
    std::set<std::string> paths;
    try {
        vdk::Output quiet(true);
        vdk::Session session(common, quiet);
        Selection everything;
        for (const ListedEntry& entry : session.Entries(everything)) {
            std::string path;
            for (const std::string& component : PathComponents(entry.Path.Relative))
                path.append(path.empty() ? "" : "/").append(component);
            paths.insert(path);
        }
    } catch (const Failure&) {}
    for (CollisionMode mode : {CollisionMode::Warn, CollisionMode::Rename}) {
        vdk::ExtractCommandOptions extract;
        extract.outputFolder = (ScratchFolder() / "out").string();
        extract.rule.Collisions = mode;
        Run([&] { return vdk::RunExtract(common, extract); });
        for (const auto& item : std::filesystem::directory_iterator(ScratchFolder())) {
            const std::string name = item.path().filename().string();
            FUZZ_CHECK(name == "in.vdk" || name == "list.txt" || name == "out");
        }
        std::error_code error;
        if (!std::filesystem::exists(ScratchFolder() / "out", error)) continue;
        for (const auto& item : std::filesystem::recursive_directory_iterator(ScratchFolder() / "out")) {
            if (mode != CollisionMode::Warn || item.is_directory()) continue;
            const std::string relative = item.path().lexically_relative(ScratchFolder() / "out").generic_string();
            FUZZ_CHECK(paths.count(relative) == 1);
        }
        std::filesystem::remove_all(ScratchFolder() / "out");
    }

    // Several threads leave exactly the files that one leaves.
    std::map<std::string, std::string> written[2];
    for (unsigned threads : {1u, 3u}) {
        vdk::ExtractCommandOptions extract;
        extract.outputFolder = (ScratchFolder() / "out").string();
        extract.threads = threads;
        Run([&] { return vdk::RunExtract(common, extract); });
        std::error_code error;
        if (std::filesystem::exists(ScratchFolder() / "out", error))
            for (const auto& item : std::filesystem::recursive_directory_iterator(ScratchFolder() / "out")) {
                std::string& bytes = written[threads == 1 ? 0 : 1]
                                            [item.path().lexically_relative(ScratchFolder() / "out").generic_string()];
                if (item.is_directory()) {
                    bytes = "/";
                    continue;
                }
                std::ifstream file(item.path(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(file), {});
            }
        std::filesystem::remove_all(ScratchFolder() / "out");
    }
    FUZZ_CHECK(written[0] == written[1]);
    return 0;
}

}  // namespace quarrow::fuzz
