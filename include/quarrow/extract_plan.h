// Where an extraction writes each selected entry: the listed path, or its last
// component with --junk-paths, in lower case with --lowercase, and what happens
// where two entries would meet at one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarrow/archive.h"

namespace quarrow {

enum class CollisionMode { Warn, Rename, Error };

struct PlanOptions {
    bool JunkPaths = false;
    bool Lowercase = false;
    CollisionMode Collisions = CollisionMode::Warn;
    bool NamesAreUtf8 = false;  // how the system splits the paths (Windows code pages)
};

struct PlannedPath {
    std::string Path;                      // below the output folder, "/" between folders
    std::vector<std::string> Components;   // the path split, as the output folder takes it
    std::uint32_t CollidesWith = NoEntry;  // the earlier entry that the path (or its case) meets
    bool CaseOnly = false;                 // it differs from that entry's path in case alone
    bool Renamed = false;                  // given " (N)" to keep clear of it
    // The same file as an earlier entry's, a folder that holds one, or below one
    // (case-blind): written only after the earlier entries, as one thread would.
    bool AfterEarlier = false;
};

// `paths[k]` is entry `numbers[k]`'s listed path (with "/" or the system's
// separator). Paths are compared as one file on a system that ignores case
// (ASCII letters).
std::vector<PlannedPath> PlanPaths(const std::vector<std::string>& paths, const std::vector<std::uint32_t>& numbers,
                                   const PlanOptions& options);

// "name.ext" -> "name (n).ext" in the last component.
std::string NumberedName(const std::string& path, unsigned n);

}  // namespace quarrow
