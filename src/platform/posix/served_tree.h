// A ReadOnlyTree as the kernel asks for it (FUSE's low-level protocol): by node
// number, the root being 1. A path gets its number when it is first looked up
// or listed and keeps it while mounted, since the tree never changes. Bytes are
// offered to the kernel only for a node it holds for sure: one it has been told
// of (and not let go of since) and has shown that it took in, by a request about
// the node or a later part of its folder's listing. Each
// answer is an error number (0: none) and what goes with it, so that tests can
// ask without a kernel; the requests themselves are answered in
// read_only_mount.cpp. Safe to call from several threads at once.
#pragma once

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <atomic>
#include <shared_mutex>
#include <unordered_map>

#include "platform/read_only_mount.h"

namespace quarrow {

// libfuse's description of bytes that lie in a file, or in memory.
fuse_bufvec BuffersOf(const FileRange& range) noexcept;
fuse_bufvec BuffersOf(std::span<const std::uint8_t> bytes) noexcept;

class ServedTree : public KernelCache {
public:
    ServedTree(ReadOnlyTree& tree, const MountSettings& settings);

    // Where offers go, once the file system is mounted; null: they are refused.
    void Serve(fuse_session* session) noexcept { session_ = session; }
    // The kernel opens files itself, without asking (it said it can).
    void KernelOpens(bool yes) noexcept { kernelOpens_ = yes; }

    // A name in a folder. ENOENT comes with a node of 0, which the kernel keeps
    // as "no such name" as long as the rest.
    int Lookup(fuse_ino_t folder, std::string_view name, fuse_entry_param& entry);
    int Attributes(fuse_ino_t node, struct stat& info);
    // A folder's names from place `from` on (0: its start, with . and ..), each
    // with its place after it. Entry() gives the one that goes to the kernel:
    // a name gets its node only then, so that no bytes are offered for a node
    // that the kernel has not been told of.
    struct Listed {
        std::string name;
        std::string path;  // empty for . and ..
        MountNode node;
        off_t next = 0;
    };
    int List(fuse_ino_t folder, off_t from, std::vector<Listed>& names);
    fuse_entry_param Entry(fuse_ino_t folder, const Listed& listed);
    // The kernel lets go of `count` of the times it was told of a node.
    void Forget(fuse_ino_t node, std::uint64_t count);
    // ENOSYS once the kernel opens files itself: "ask no more".
    int Open(fuse_ino_t node, int flags, fuse_file_info& file);
    int OpenFolder(fuse_ino_t node);
    // Up to n bytes from `offset`: a range of a file where they lie in one, else
    // the bytes themselves.
    struct ReadAnswer {
        std::optional<FileRange> range;
        std::vector<char> bytes;
    };
    int Read(fuse_ino_t node, std::size_t n, off_t offset, ReadAnswer& answer);

    bool Offer(std::string_view path, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    bool Offer(std::string_view path, std::uint64_t offset, const FileRange& range) override;

private:
    // The path of a node, which a request names (so the kernel holds it); nullopt
    // for a number never given.
    std::optional<std::string> PathOf(fuse_ino_t node);
    // The path's number; `told`: it goes to the kernel now.
    fuse_ino_t NumberOf(const std::string& path, bool told);
    // The entry of a path that the tree has, for a lookup or a listing.
    void Describe(const MountNode& node, fuse_ino_t number, struct stat& info) const;
    fuse_entry_param EntryOf(const MountNode& node, fuse_ino_t number) const;
    bool Store(std::string_view path, std::uint64_t offset, fuse_bufvec& buffers);

    ReadOnlyTree& tree_;
    std::int64_t modified_;
    uid_t user_;
    gid_t group_;
    std::atomic<fuse_session*> session_ = nullptr;
    std::atomic<bool> kernelOpens_ = false;

    struct Numbered {
        std::string path;
        std::uint64_t told = 0;  // times the kernel was told of it, less those let go of
        bool held = false;       // the kernel has shown that it holds it
    };
    mutable std::shared_mutex lock_;
    std::vector<Numbered> nodes_;  // node n at n - 1
    std::unordered_map<std::string, fuse_ino_t> numbers_;
};

}  // namespace quarrow
