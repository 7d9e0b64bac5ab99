// The vdk commands. Each returns the exit status: 0 all well, 1 the command ran
// but something was wrong with some entries, 2 it could not run.
#pragma once

#include <string>
#include <vector>

#include "session.h"

namespace quarrow::vdk {

struct ListOptions {
    bool human = false;
    bool longFormat = false;
    bool all = false;
    std::string format = "text";  // text, tsv, json, jsonl
    std::string hash;             // empty, sha256, sha1, md5, crc32
};

struct InfoOptions {
    std::string format = "text";  // text, json
};

struct TestOptions {
    std::string format = "text";  // text, json
    unsigned threads = 0;         // 0: one per core
};

struct CatOptions {
    std::string entry;
    bool force = false;
};

struct ExtractCommandOptions {
    std::string outputFolder;  // -o; empty: the archive's path without its extension
    bool dryRun = false;
    bool verbose = false;
    bool force = false;    // write even what exceeds the free space
    unsigned threads = 0;  // 0: one per core
    ExtractOptions rule;   // keep, collisions, lower case, flat paths, links
};

struct MountCommandOptions {
    std::string mountPoint;
    bool foreground = false;
    std::uint64_t cacheBytes = 256ull << 20;
    std::vector<std::string> fuseOptions;
    unsigned threads = 0;  // 0: one a core
};

struct PackCommandOptions {
    PackOptions pack;
    bool quiet = false;
    std::string progress = "auto";
    unsigned threads = 0;       // 0: one per core
    bool dryRun = false;        // the plan on standard output, nothing written
    bool allowMissing = false;  // list lines that name no file leave their entries absent, exit status 0
};

struct UpdateOptions {
    std::string input;   // -i: the changed and added files (default: the archive's folder, as extract names it)
    std::string list;    // -l: a new name list (default: the archive's)
    std::string output;  // -o: the new archive (default: in place of the old)
    std::vector<std::string> removes;
    bool store = false;
    CompressionLevel level = CompressionLevel::Fast;
    bool force = false;  // carry over a damaged archive's sound entries
    unsigned threads = 0;
};

int RunList(const CommonOptions& common, const ListOptions& options);
int RunInfo(const CommonOptions& common, const InfoOptions& options);
int RunTest(const CommonOptions& common, const TestOptions& options);
int RunCat(const CommonOptions& common, const CatOptions& options);
int RunExtract(const CommonOptions& common, const ExtractCommandOptions& options);
int RunMount(const CommonOptions& common, const MountCommandOptions& options);
int RunUnmount(const std::string& mountPoint);
int RunPack(const PackCommandOptions& options);
int RunUpdate(const CommonOptions& common, const UpdateOptions& options);

}  // namespace quarrow::vdk
