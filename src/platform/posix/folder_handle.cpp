#include "platform/folder_handle.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "quarrow/failure.h"

namespace quarrow {

struct FolderHandle::Native {
    int fd;
};

namespace {

int OpenFolder(int at, const std::string& name, bool followLinks) {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
}

// Why a folder could not be made or opened at `name` (in the folder `at`), for
// the user: a file in the way is said so; the rest in the system's words
// ("Permission denied", "Read-only file system", "No space left on device").
[[noreturn]] void RaiseNoFolder(int code, int at, const std::string& name, const std::string& path) {
    struct stat info {};
    const bool file = ::fstatat(at, name.c_str(), &info, 0) == 0 && !S_ISDIR(info.st_mode);
    RaiseSystem<EFCreateError>(file ? ENOTDIR : code, path,
                               "Cannot create folder " + path + ": " +
                                   (file ? std::string("it is a file, not a folder") : std::strerror(code)));
}

}  // namespace

FolderHandle::FolderHandle(std::unique_ptr<Native> native, std::string path)
    : native_(std::move(native)), path_(std::move(path)) {}

FolderHandle::~FolderHandle() { ::close(native_->fd); }

std::unique_ptr<FolderHandle> FolderHandle::OpenOrCreate(const std::string& path, bool /*namesAreUtf8*/) {
    int fd = OpenFolder(AT_FDCWD, path, true);
    if (fd < 0) {
        // The last refusal on the way down is the reason.
        const int made = ForceFolders(path) ? 0 : errno;
        fd = OpenFolder(AT_FDCWD, path, true);
        if (fd < 0) RaiseNoFolder(made != 0 ? made : errno, AT_FDCWD, path, path);
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(std::make_unique<Native>(Native{fd}), path));
}

FolderHandle::Kind FolderHandle::KindOf(const std::string& name) const noexcept {
    struct stat info {};
    if (::fstatat(native_->fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
    if (S_ISLNK(info.st_mode)) return Kind::Link;
    if (S_ISDIR(info.st_mode)) return Kind::Folder;
    if (S_ISREG(info.st_mode)) return Kind::File;
    return Kind::Other;
}

std::unique_ptr<FolderHandle> FolderHandle::Child(const std::string& name, bool create, bool followLinks) const {
    const std::string path = JoinPath(path_, name);
    int fd = OpenFolder(native_->fd, name, followLinks);
    if (fd < 0 && errno == ENOENT) {
        if (!create) return nullptr;
        // Another process may make it first; opening it then is as good.
        if (::mkdirat(native_->fd, name.c_str(), 0777) != 0 && errno != EEXIST)
            RaiseNoFolder(errno, native_->fd, name, path);
        fd = OpenFolder(native_->fd, name, followLinks);
    }
    if (fd < 0) {
        const int code = errno;
        if (!followLinks && KindOf(name) == Kind::Link) Raise<EUnsafePath>(path + " is a symbolic link: not followed");
        RaiseNoFolder(code, native_->fd, name, path);
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(std::make_unique<Native>(Native{fd}), path));
}

namespace {

// A file with no name is linked into place through /proc, which must be there.
bool CanNameAnonymousFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Links an anonymous file into a folder by its descriptor alone, where the
// system lets the process that made it do so (newer kernels, or with the right
// to read any folder); else by its /proc path, which costs a path walk through
// /proc on every file. Sets errno as linkat does.
bool LinkByDescriptor(int fd, int folder, const std::string& name) {
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
        // Refused as such (or the name's folder is gone: the path tells which).
        const int refused = errno;
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const bool linked = ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        // The path did what the descriptor could not: it is the way from now on.
        if (linked || errno != refused) byDescriptor = false;
        return linked;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

std::unique_ptr<FileStream> FolderHandle::CreateTemporary(std::string& name, const std::string& finalPath) const {
    name.clear();
    if (CanNameAnonymousFiles()) {
        int fd = ::openat(native_->fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) return std::unique_ptr<FileStream>(new FileStream(fd, path_));
        // Not every file system has them: a named one then (a refusal says the same).
    }
    static std::atomic<unsigned> counter{0};
    static const std::string prefix = ".quarrow-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + std::to_string(counter++) + ".part";
        int fd = ::openat(native_->fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return std::unique_ptr<FileStream>(new FileStream(fd, JoinPath(path_, name)));
        if (errno != EEXIST) break;
    }
    const int code = errno;
    RaiseSystem<EFCreateError>(code, finalPath, "Cannot create file " + finalPath + ": " + std::strerror(code));
}

bool FolderHandle::Publish(std::unique_ptr<FileStream> file, const std::string& temporaryName,
                           const std::string& finalName) const {
    if (!temporaryName.empty()) {
        file.reset();
        if (::renameat(native_->fd, temporaryName.c_str(), native_->fd, finalName.c_str()) == 0) return true;
        Remove(temporaryName);
        return false;
    }
    const int fd = static_cast<int>(file->handle_);
    // A new name costs one link; an existing one is replaced by a rename from a
    // hidden name, so that it is never missing and never half there.
    if (LinkByDescriptor(fd, native_->fd, finalName)) return true;
    if (errno != EEXIST) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    static std::atomic<unsigned> counter{0};
    static const std::string prefix = ".quarrow-" + std::to_string(::getpid()) + "-replace-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = prefix + std::to_string(counter++);
        if (::linkat(AT_FDCWD, self.c_str(), native_->fd, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::renameat(native_->fd, hidden.c_str(), native_->fd, finalName.c_str()) == 0) return true;
        Remove(hidden);
        return false;
    }
    return false;
}

void FolderHandle::Remove(const std::string& name) const noexcept { ::unlinkat(native_->fd, name.c_str(), 0); }

}  // namespace quarrow
