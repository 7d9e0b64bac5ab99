// Packing in the web page's worker: vdk pack's planning and writing for a folder of
// the user's files that the worker mounts, into an archive in the worker's memory
// file system, on one thread (a worker has no others).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quarrow/quarrow.h"

namespace quarrow::web {

struct WebPackRequest {
    std::string folder;          // the input folder, as vdk pack's --input names it
    std::string listPath;        // the name list; empty: one is made for the folder (demo and PC)
    std::string edition;         // an EditionKey
    std::string level;           // "store" or a compression level's name
    std::string encoding;        // the list's character set, as --name-encoding; empty: bytes
    std::string output;          // the archive to write
    std::string madeListFolder;  // where a list that is made is written, under the edition's list name
    std::function<void(std::uint64_t bytes, std::size_t entries)> progress;
};

struct WebPackResult {
    std::vector<std::string> notes;  // vdk pack's notes, in its order (the summary's own line aside)
    PackSummary summary;
    std::string madeList;  // the path of the list that was made, or empty
};

// Raises EPackError with vdk pack's messages: an unknown edition or level, a
// folder with no file to pack.
WebPackResult PackInWorker(const WebPackRequest& request);

}  // namespace quarrow::web
