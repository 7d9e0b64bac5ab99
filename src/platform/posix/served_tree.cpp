/*
 * Answers file system requests by node number, turning each number into a path and asking the tree
 * about that path. A lookup or a listing entry gives a path its number and counts one telling; a
 * later request about the node, or about a later part of its folder, marks it held, and forgetting
 * takes tellings away. Offers go the other way, from path to number, and reach the kernel only
 * while the node is held. The numbering tables are shared between threads under one lock, which is
 * not kept while the tree or the kernel is called.
 */
#include "platform/posix/served_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_stream.h"

namespace quarrow {
namespace {

// Nothing in the tree changes while it is mounted: the kernel may keep names,
// attributes and "no such name" as long as it likes instead of asking again.
constexpr double kKeepSeconds = 24 * 3600.0;

// The root already ends in a slash, so "/" and "maps" give "/maps", while "/maps" and "north.map"
// give "/maps/north.map". The folder must not be empty, since its last character is read.
std::string Below(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path.append(name);
}

}  // namespace

fuse_bufvec BuffersOf(const FileRange& range) noexcept {
    fuse_bufvec buffers{};
    buffers.count = 1;
    buffers.buf[0].size = range.length;
    // With the seek flag libfuse reads at `pos` and not at the descriptor's current offset, so
    // reads of one file from several threads do not disturb each other.
    buffers.buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    buffers.buf[0].fd = static_cast<int>(range.file->NativeHandle());
    buffers.buf[0].pos = static_cast<off_t>(range.position);
    return buffers;
}

// Points at the caller's memory without copying it, so the bytes must outlive the use of the
// result.
fuse_bufvec BuffersOf(std::span<const std::uint8_t> bytes) noexcept {
    fuse_bufvec buffers{};
    buffers.count = 1;
    buffers.buf[0].size = bytes.size();
    buffers.buf[0].mem = const_cast<std::uint8_t*>(bytes.data());  // NOLINT: libfuse only reads them
    buffers.buf[0].fd = -1;
    return buffers;
}

ServedTree::ServedTree(ReadOnlyTree& tree, const MountSettings& settings)
    : tree_(tree), modified_(settings.modified), user_(::getuid()), group_(::getgid()) {
    // The root must be the first element, as node n lies at n - 1 and the root's number is 1. It
    // starts as told and held, and Forget passes it over, so it stays so.
    nodes_.push_back({"/", 1, true});
    numbers_.emplace("/", FUSE_ROOT_ID);
}

std::optional<std::string> ServedTree::PathOf(fuse_ino_t node) {
    {
        std::shared_lock<std::shared_mutex> hold(lock_);
        if (node == 0 || node > nodes_.size()) return std::nullopt;
        if (nodes_[node - 1].held) return nodes_[node - 1].path;
    }
    // Marking needs the exclusive lock, and other threads may run between the two locks. The index
    // is still good because nodes are never removed, but `told` is read afresh, as a Forget may
    // have come in between. The path is returned as a copy because a growing vector moves its
    // elements.
    std::unique_lock<std::shared_mutex> hold(lock_);
    nodes_[node - 1].held = nodes_[node - 1].told > 0;
    return nodes_[node - 1].path;
}

fuse_ino_t ServedTree::NumberOf(const std::string& path, bool told) {
    std::unique_lock<std::shared_mutex> hold(lock_);
    // The next number is the size plus one: with only the root present, the first new path gets 2
    // and lies at index 1. A known path keeps its number.
    auto [at, fresh] = numbers_.try_emplace(path, nodes_.size() + 1);
    if (fresh) nodes_.push_back({path});
    if (told) ++nodes_[at->second - 1].told;
    return at->second;
}

void ServedTree::Forget(fuse_ino_t node, std::uint64_t count) {
    std::unique_lock<std::shared_mutex> hold(lock_);
    if (node <= 1 || node > nodes_.size()) return;
    Numbered& numbered = nodes_[node - 1];
    // The count is capped so that the unsigned subtraction cannot wrap: told 2 less a count of 5
    // leaves 0.
    numbered.told -= std::min(count, numbered.told);
    if (numbered.told == 0) numbered.held = false;
}

void ServedTree::Describe(const MountNode& node, fuse_ino_t number, struct stat& info) const {
    std::memset(&info, 0, sizeof info);
    info.st_ino = number;
    info.st_mode = node.folder ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    info.st_nlink = node.folder ? 2 : 1;
    info.st_size = static_cast<off_t>(node.size);
    info.st_blksize = 4096;
    // Rounded up to 512-byte units: 513 bytes give 2 blocks, an empty file 0.
    info.st_blocks = static_cast<blkcnt_t>((node.size + 511) / 512);
    info.st_uid = user_;
    info.st_gid = group_;
    info.st_atim.tv_sec = info.st_mtim.tv_sec = info.st_ctim.tv_sec = static_cast<time_t>(modified_);
}

fuse_entry_param ServedTree::EntryOf(const MountNode& node, fuse_ino_t number) const {
    fuse_entry_param entry{};
    entry.ino = number;
    entry.attr_timeout = entry.entry_timeout = kKeepSeconds;
    Describe(node, number, entry.attr);
    return entry;
}

int ServedTree::Lookup(fuse_ino_t folder, std::string_view name, fuse_entry_param& entry) {
    std::optional<std::string> path = PathOf(folder);
    if (!path) return ENOENT;
    const std::string below = Below(*path, name);
    std::optional<MountNode> node = tree_.Find(below);
    if (!node) {
        entry = fuse_entry_param{};
        entry.entry_timeout = kKeepSeconds;
        return ENOENT;
    }
    entry = EntryOf(*node, NumberOf(below, true));
    return 0;
}

int ServedTree::Attributes(fuse_ino_t node, struct stat& info) {
    std::optional<std::string> path = PathOf(node);
    std::optional<MountNode> found = path ? tree_.Find(*path) : std::nullopt;
    if (!found) return ENOENT;
    Describe(*found, node, info);
    return 0;
}

int ServedTree::List(fuse_ino_t folder, off_t from, std::vector<Listed>& names) {
    std::optional<std::string> path = PathOf(folder);
    if (!path) return ENOENT;
    std::vector<std::string> below;
    if (!tree_.List(*path, below)) return tree_.Find(*path) ? ENOTDIR : ENOENT;
    // Places: 1 after ".", 2 after "..", 3 after the first name. The kernel asks
    // from a place once it has taken in what came before it.
    {
        std::unique_lock<std::shared_mutex> hold(lock_);
        // The first two places are the dots, so a request from 5 means that three names were taken
        // in, and one from 2 or less means none.
        const auto taken = static_cast<std::size_t>(std::clamp<off_t>(from - 2, 0, static_cast<off_t>(below.size())));
        for (std::size_t i = 0; i < taken; ++i) {
            auto found = numbers_.find(Below(*path, below[i]));
            if (found != numbers_.end()) {
                Numbered& numbered = nodes_[found->second - 1];
                numbered.held = numbered.told > 0;
            }
        }
    }
    for (off_t place = std::max<off_t>(from, 0); place < static_cast<off_t>(below.size()) + 2; ++place) {
        Listed listed;
        listed.next = place + 1;
        if (place < 2) {
            listed.name = place == 0 ? "." : "..";
            listed.node = MountNode{true, 0};
        } else {
            listed.name = below[static_cast<std::size_t>(place - 2)];
            listed.path = Below(*path, listed.name);
            std::optional<MountNode> node = tree_.Find(listed.path);
            // A name the tree cannot find is left out, but its place is still used up, so the
            // places of later names do not shift.
            if (!node) continue;
            listed.node = *node;
        }
        names.push_back(std::move(listed));
    }
    return 0;
}

fuse_entry_param ServedTree::Entry(fuse_ino_t folder, const Listed& listed) {
    // The dots carry no node: the kernel knows them already.
    if (listed.path.empty()) {
        fuse_entry_param entry{};
        Describe(listed.node, folder, entry.attr);
        return entry;
    }
    return EntryOf(listed.node, NumberOf(listed.path, true));
}

int ServedTree::Open(fuse_ino_t node, int flags, fuse_file_info& file) {
    std::optional<std::string> path = PathOf(node);
    std::optional<MountNode> found = path ? tree_.Find(*path) : std::nullopt;
    if (!found) return ENOENT;
    if (found->folder) return EISDIR;
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) return EROFS;
    // Opening a file asks the program nothing from now on: the mount is
    // read-only, so the system refuses an open for writing before it comes here.
    if (kernelOpens_) return ENOSYS;
    file.keep_cache = 1;  // the bytes never change while mounted
    return 0;
}

int ServedTree::OpenFolder(fuse_ino_t node) {
    std::optional<std::string> path = PathOf(node);
    std::optional<MountNode> found = path ? tree_.Find(*path) : std::nullopt;
    if (!found) return ENOENT;
    return found->folder ? 0 : ENOTDIR;
}

int ServedTree::Read(fuse_ino_t node, std::size_t n, off_t offset, ReadAnswer& answer) {
    if (offset < 0) return EINVAL;
    std::optional<std::string> path = PathOf(node);
    if (!path) return ENOENT;
    const auto from = static_cast<std::uint64_t>(offset);
    // A range holds at least one byte, so a read of none skips this and gets empty bytes below.
    if (n > 0) answer.range = tree_.InPlace(*path, from, n);
    if (answer.range) return 0;
    answer.bytes.resize(n);
    std::optional<std::size_t> got = tree_.Read(*path, from, answer.bytes.data(), n);
    if (!got) return EIO;
    // Cut to what was read: 50 bytes asked for at offset 90 of a 100-byte file leave 10.
    answer.bytes.resize(*got);
    return 0;
}

bool ServedTree::Store(std::string_view path, std::uint64_t offset, fuse_bufvec& buffers) {
    fuse_session* session = session_;
    if (session == nullptr) return false;
    fuse_ino_t number = 0;
    {
        std::shared_lock<std::shared_mutex> hold(lock_);
        auto found = numbers_.find(std::string(path));
        if (found == numbers_.end() || !nodes_[found->second - 1].held) return false;
        number = found->second;
    }
    // Called after the lock is released: the store may wait for a read that another thread
    // answers, and that thread may need the lock in PathOf.
    return fuse_lowlevel_notify_store(session, number, static_cast<off_t>(offset), &buffers, fuse_buf_copy_flags{}) ==
           0;
}

bool ServedTree::Offer(std::string_view path, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    fuse_bufvec buffers = BuffersOf(bytes);
    return Store(path, offset, buffers);
}

bool ServedTree::Offer(std::string_view path, std::uint64_t offset, const FileRange& range) {
    fuse_bufvec buffers = BuffersOf(range);
    return Store(path, offset, buffers);
}

}  // namespace quarrow
