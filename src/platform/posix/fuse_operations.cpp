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
};
Binding binding;

int Attributes(const char* path, struct stat* info, fuse_file_info*) {
    std::optional<MountNode> node = binding.tree->Find(path);
    if (!node) return -ENOENT;
    std::memset(info, 0, sizeof *info);
    info->st_mode = node->folder ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    info->st_nlink = node->folder ? 2 : 1;
    info->st_size = static_cast<off_t>(node->size);
    info->st_blksize = 4096;
    info->st_blocks = static_cast<blkcnt_t>((node->size + 511) / 512);
    info->st_uid = ::getuid();
    info->st_gid = ::getgid();
    info->st_atim.tv_sec = info->st_mtim.tv_sec = info->st_ctim.tv_sec = static_cast<time_t>(binding.modified);
    return 0;
}

int ListFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    std::vector<std::string> names;
    if (!binding.tree->List(path, names)) return binding.tree->Find(path) ? -ENOTDIR : -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const std::string& name : names) fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    std::optional<MountNode> node = binding.tree->Find(path);
    if (!node) return -ENOENT;
    if (node->folder) return -EISDIR;
    if ((file->flags & O_ACCMODE) != O_RDONLY || (file->flags & O_TRUNC)) return -EROFS;
    file->keep_cache = 1;  // the bytes never change while mounted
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
    binding = {&tree, settings.modified};
    fuse_operations operations{};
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
