// The archive as a tree of folders and files for vdk mount: the paths that vdk
// list shows, each file's bytes exactly as a full quarrow run writes them.
// Stored entries that the archive holds whole are read in place; the others are
// decoded once, on first read, into a cache of bounded size (least recently used
// out first).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/read_only_mount.h"
#include "session.h"

namespace quarrow::vdk {

class ArchiveTree : public ReadOnlyTree {
public:
    // Notes on `output` each entry that is left out (an unsafe name, a negative
    // length, a file where another entry has a folder).
    ArchiveTree(Session& session, const std::vector<ListedEntry>& entries, std::uint64_t cacheBytes);

    std::optional<MountNode> Find(std::string_view path) override;
    bool List(std::string_view path, std::vector<std::string>& names) override;
    std::optional<std::size_t> Read(std::string_view path, std::uint64_t offset, char* into, std::size_t n) override;

    // How many times an entry (or a part of a large one) was decoded so far.
    std::uint64_t Decodes() const noexcept { return decodes_; }
    std::uint64_t CachedBytes() const noexcept { return cachedBytes_; }

private:
    struct Node {
        bool folder = true;
        EntryInfo info;                  // a file's entry
        std::vector<std::string> names;  // a folder's, in the order they came
    };
    // A decoded piece of an entry: the whole entry, or one window of a large one.
    struct Piece {
        std::vector<std::uint8_t> bytes;
        std::list<std::pair<std::uint32_t, std::uint64_t>>::iterator used;
    };
    using PieceKey = std::pair<std::uint32_t, std::uint64_t>;  // entry, window

    void Add(const ListedEntry& entry);
    std::uint64_t WindowOf(const EntryInfo& info) const;
    const std::vector<std::uint8_t>* Decoded(const EntryInfo& info, std::uint64_t window);

    Session& session_;
    std::unordered_map<std::string, Node> nodes_;
    std::uint64_t cacheLimit_;
    std::map<PieceKey, Piece> pieces_;
    std::list<PieceKey> leastRecent_;  // front: used longest ago
    std::uint64_t cachedBytes_ = 0;
    std::uint64_t decodes_ = 0;
};

}  // namespace quarrow::vdk
