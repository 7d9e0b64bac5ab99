// The archive as a tree of folders and files for vdk mount: the paths that vdk
// list shows, each file's bytes exactly as a full quarrow run writes them.
// Stored entries that the archive holds whole are handed to the kernel from the
// archive's file; the others are decoded once, on first read, into a cache of
// bounded size (least recently used out first). Reading a file also decodes the
// compressed files that come after it in a walk of the tree (as tar, cp -r and
// find go) ahead, on threads of their own, and offers them and the stored files
// among them to the kernel's cache, so that the reader finds them there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "decoded_pieces.h"
#include "platform/file_stream.h"
#include "platform/read_only_mount.h"
#include "session.h"

namespace quarrow::vdk {

class ArchiveTree : public ReadOnlyTree {
public:
    struct Settings {
        std::uint64_t cacheBytes = 256 << 20;
        // Threads that serve reads at once; beyond one, as many less one decode ahead.
        unsigned threads = 1;
        // The archive's file, opened again for handing its stored bytes to the
        // kernel; empty: they are read through the program.
        std::string archivePath;
    };
    // Notes on `output` each entry that is left out (an unsafe name, a negative
    // length, a file where another entry has a folder).
    ArchiveTree(Session& session, const std::vector<ListedEntry>& entries, const Settings& settings);

    std::optional<MountNode> Find(std::string_view path) override;
    bool List(std::string_view path, std::vector<std::string>& names) override;
    std::optional<std::size_t> Read(std::string_view path, std::uint64_t offset, char* into, std::size_t n) override;
    std::optional<FileRange> InPlace(std::string_view path, std::uint64_t offset, std::size_t n) override;
    void Serving(KernelCache* cache) override { kernel_ = cache; }

    // How many times an entry (or a part of a large one) was decoded so far.
    std::uint64_t Decodes() const noexcept { return pieces_.Decodes(); }
    std::uint64_t CachedBytes() const { return pieces_.KeptBytes(); }

private:
    struct Node {
        bool folder = true;
        EntryInfo info;                  // a file's entry
        std::vector<std::string> names;  // a folder's, in the order they came
        std::size_t next = 0;            // a file's first follower in walk_
    };

    void Add(const ListedEntry& entry);
    // The files that work can be done for ahead (compressed ones that fit the
    // cache whole, and those that lie in the archive's file), in the order of a
    // walk of the tree, and each file's place in it.
    void Walk();
    // Offers a file done ahead to the kernel: its decoded bytes, or (null) its
    // range of the archive's file.
    void Offer(std::size_t place, const DecodedPieces::Bytes& bytes);
    std::uint64_t WindowOf(const EntryInfo& info) const;
    PieceOf Window(const EntryInfo& info, std::uint64_t window) const;
    // Decodes ahead the compressed files that a walker reads after this one.
    void ReadAhead(const Node& file);

    Session& session_;
    std::unordered_map<std::string, Node> nodes_;
    std::uint64_t cacheLimit_;
    std::unique_ptr<FileStream> archiveFile_;
    struct Walked {
        std::string path;
        std::optional<std::uint64_t> inPlace;  // where it lies in the archive's file
    };
    std::vector<AheadItem> walk_;  // tags: places in walked_ and offered_
    std::vector<Walked> walked_;
    std::unique_ptr<std::atomic<bool>[]> offered_;  // in the kernel's cache (or on its way)
    std::atomic<KernelCache*> kernel_ = nullptr;
    std::size_t aheadCount_;
    DecodedPieces pieces_;  // last: its threads end before what they use goes
};

}  // namespace quarrow::vdk
