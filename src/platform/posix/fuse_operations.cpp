#include "platform/posix/fuse_operations.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow {
namespace {

struct Binding {
    ReadOnlyTree* tree = nullptr;
    std::int64_t modified = 0;
    uid_t user = 0;
    gid_t group = 0;
    bool kernelOpens = false;  // the kernel opens files itself once told so
};
Binding binding;

// Nothing in the tree ever changes while it is mounted: the kernel may keep names,
// attributes and file pages as long as it likes instead of asking again.
void* Init(fuse_conn_info* connection, fuse_config* config) {
    config->entry_timeout = config->attr_timeout = config->negative_timeout = 24 * 3600.0;
    config->kernel_cache = 1;
    // Opening a file asks the program nothing: the mount is read-only, so the
    // system refuses an open for writing before it comes here. One request less
    // per file, which is much of the cost of reading many small files.
    binding.kernelOpens = (connection->capable & FUSE_CAP_NO_OPEN_SUPPORT) != 0;
    // Whole files of the usual sizes in one request.
    connection->max_readahead = 1 << 20;
    connection->max_write = 1 << 20;
    return nullptr;
}

void Describe(const MountNode& node, struct stat* info);

int Attributes(const char* path, struct stat* info, fuse_file_info*) {
    std::optional<MountNode> node = binding.tree->Find(path);
    if (!node) return -ENOENT;
    Describe(*node, info);
    return 0;
}

void Describe(const MountNode& node, struct stat* info) {
    const MountNode* n = &node;
    std::memset(info, 0, sizeof *info);
    info->st_mode = n->folder ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    info->st_nlink = n->folder ? 2 : 1;
    info->st_size = static_cast<off_t>(n->size);
    info->st_blksize = 4096;
    info->st_blocks = static_cast<blkcnt_t>((n->size + 511) / 512);
    info->st_uid = binding.user;
    info->st_gid = binding.group;
    info->st_atim.tv_sec = info->st_mtim.tv_sec = info->st_ctim.tv_sec = static_cast<time_t>(binding.modified);
}

int ListFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags flags) {
    std::vector<std::string> names;
    if (!binding.tree->List(path, names)) return binding.tree->Find(path) ? -ENOTDIR : -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    // With the attributes in the listing, the kernel needs no lookup per file.
    const bool plus = (flags & FUSE_READDIR_PLUS) != 0;
    std::string prefix(path);
    if (prefix.back() != '/') prefix += '/';
    for (const std::string& name : names) {
        struct stat info {};
        std::optional<MountNode> node = plus ? binding.tree->Find(prefix + name) : std::nullopt;
        if (node) Describe(*node, &info);
        fill(buffer, name.c_str(), node ? &info : nullptr, 0, node ? FUSE_FILL_DIR_PLUS : fuse_fill_dir_flags{});
    }
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    std::optional<MountNode> node = binding.tree->Find(path);
    if (!node) return -ENOENT;
    if (node->folder) return -EISDIR;
    if ((file->flags & O_ACCMODE) != O_RDONLY || (file->flags & O_TRUNC)) return -EROFS;
    if (binding.kernelOpens) return -ENOSYS;  // "open them yourself from now on"
    file->keep_cache = 1;                     // the bytes never change while mounted
    return 0;
}

int Read(const char* path, char* buffer, size_t n, off_t offset, fuse_file_info*) {
    if (offset < 0) return -EINVAL;
    std::optional<std::size_t> got = binding.tree->Read(path, static_cast<std::uint64_t>(offset), buffer, n);
    if (!got) return -EIO;
    return static_cast<int>(*got);
}

int OpenFolder(const char* path, fuse_file_info*) {
    std::optional<MountNode> node = binding.tree->Find(path);
    if (!node) return -ENOENT;
    return node->folder ? 0 : -ENOTDIR;
}

// Every change is refused: the archive is read-only here.
int RefuseMode(const char*, mode_t) { return -EROFS; }
int RefuseMake(const char*, mode_t, dev_t) { return -EROFS; }
int RefusePath(const char*) { return -EROFS; }
int RefuseTwoPaths(const char*, const char*) { return -EROFS; }
int RefuseRename(const char*, const char*, unsigned int) { return -EROFS; }
int RefuseChmod(const char*, mode_t, fuse_file_info*) { return -EROFS; }
int RefuseChown(const char*, uid_t, gid_t, fuse_file_info*) { return -EROFS; }
int RefuseTruncate(const char*, off_t, fuse_file_info*) { return -EROFS; }
int RefuseWrite(const char*, const char*, size_t, off_t, fuse_file_info*) { return -EROFS; }
int RefuseCreate(const char*, mode_t, fuse_file_info*) { return -EROFS; }
int RefuseTimes(const char*, const timespec[2], fuse_file_info*) { return -EROFS; }
int RefuseSetAttribute(const char*, const char*, const char*, size_t, int) { return -EROFS; }
int RefuseRemoveAttribute(const char*, const char*) { return -EROFS; }

}  // namespace

fuse_operations ReadOnlyOperations(ReadOnlyTree& tree, const MountSettings& settings) {
    binding = {&tree, settings.modified, ::getuid(), ::getgid()};
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = Attributes;
    operations.readdir = ListFolder;
    operations.open = Open;
    operations.read = Read;
    operations.opendir = OpenFolder;
    operations.mkdir = RefuseMode;
    operations.mknod = RefuseMake;
    operations.unlink = RefusePath;
    operations.rmdir = RefusePath;
    operations.symlink = RefuseTwoPaths;
    operations.link = RefuseTwoPaths;
    operations.rename = RefuseRename;
    operations.chmod = RefuseChmod;
    operations.chown = RefuseChown;
    operations.truncate = RefuseTruncate;
    operations.write = RefuseWrite;
    operations.create = RefuseCreate;
    operations.utimens = RefuseTimes;
    operations.setxattr = RefuseSetAttribute;
    operations.removexattr = RefuseRemoveAttribute;
    return operations;
}

}  // namespace quarrow
