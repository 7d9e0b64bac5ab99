// A read-only file system served from the program (FUSE on Linux). The program
// describes the tree; this layer answers the kernel, refuses every change with
// "read-only file system" and stops cleanly on SIGINT, SIGTERM and unmount.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

class FileStream;

struct MountNode {
    bool folder = false;
    std::uint64_t size = 0;
};

// Bytes of a served file that lie as they are in another open file: the mount
// hands the kernel that file's range (splice) instead of copying them through
// the program.
struct FileRange {
    const FileStream* file = nullptr;
    std::uint64_t position = 0;
    std::size_t length = 0;
};

// What a mounted file system lets the program do while it serves: hand the
// kernel a file's bytes before a reader asks for them, so that the reader finds
// them in the system's cache. Never from a thread that answers requests: an
// offer may wait for a read of those pages that such a thread answers.
class KernelCache {
public:
    virtual ~KernelCache() = default;
    // False where the kernel does not know the file (nothing has looked it up or
    // listed its folder yet) or takes nothing.
    virtual bool Offer(std::string_view path, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual bool Offer(std::string_view path, std::uint64_t offset, const FileRange& range) = 0;
};

// What the file system serves. Paths are absolute below the mount point ("/",
// "/maps/north.map"), with "/" between names. With more than one thread in the
// settings, every call may come from several threads at once.
class ReadOnlyTree {
public:
    virtual ~ReadOnlyTree() = default;
    virtual std::optional<MountNode> Find(std::string_view path) = 0;
    // The names in a folder; false when `path` is no folder.
    virtual bool List(std::string_view path, std::vector<std::string>& names) = 0;
    // Up to n bytes of the file from `offset`; fewer only at its end. nullopt when
    // the bytes cannot be served (the reader gets an I/O error for that read).
    virtual std::optional<std::size_t> Read(std::string_view path, std::uint64_t offset, char* into, std::size_t n) = 0;
    // Where the bytes Read would give (up to n from `offset`, at least one) lie in
    // a file, if they do; nullopt sends the read to Read.
    virtual std::optional<FileRange> InPlace(std::string_view /*path*/, std::uint64_t /*offset*/, std::size_t /*n*/) {
        return std::nullopt;
    }
    // The kernel's cache once the file system serves; null before it stops.
    virtual void Serving(KernelCache* /*cache*/) {}
};

struct MountSettings {
    std::string mountPoint;
    bool foreground = false;           // else in the background once mounted
    std::vector<std::string> options;  // passed on as -o options
    std::int64_t modified = 0;         // every node's times, in seconds since 1970
    std::string name;                  // the file system's name in the mount table
    unsigned threads = 1;              // requests served at once
};

// True where this system can mount such a file system at all.
bool MountingAvailable() noexcept;

// True for a folder that something is mounted on (a stale mount whose server has
// gone included), so that a second mount is not stacked over it.
bool IsMountPoint(const std::string& path) noexcept;

// Mounts the tree and serves it until it is unmounted or a stop signal comes.
// Returns 0 then; on a mount that fails, writes why into `error` and returns 2.
// Without `foreground` the call returns in the parent once the mount is ready
// (with 0) and the child goes on serving.
int ServeReadOnly(ReadOnlyTree& tree, const MountSettings& settings, std::string& error);

// True for a mount point whose file system is one that ServeReadOnly mounted (its
// type in the mount table says so), a stale one whose server has gone included.
bool IsServedMount(const std::string& path) noexcept;

// Unmounts a file system mounted so (fusermount3 -u); false with `error` on failure.
bool Unmount(const std::string& mountPoint, std::string& error);

}  // namespace quarrow
