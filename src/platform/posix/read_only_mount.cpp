#include "platform/read_only_mount.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/served_tree.h"

extern char** environ;

namespace quarrow {

bool MountingAvailable() noexcept { return ::access("/dev/fuse", R_OK | W_OK) == 0; }

bool IsMountPoint(const std::string& path) noexcept {
    struct stat self {
    }, parent{};
    if (::stat(path.c_str(), &self) != 0) return errno == ENOTCONN;
    if (::stat((path + "/..").c_str(), &parent) != 0) return false;
    // A mount point is on another device than its parent, or is the root itself.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

namespace {

// The mount table writes a space, a tab, a line end and a backslash in a path as
// an octal escape (\040).
std::string MountTablePath(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            path += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The path as the mount table names it: whole, links resolved, also where a stale
// mount cannot be reached (its parent is).
std::string TablePathOf(const std::string& path) {
    std::error_code error;
    std::filesystem::path whole = std::filesystem::canonical(path, error);
    if (error) {
        const std::filesystem::path given = std::filesystem::absolute(path, error).lexically_normal();
        std::filesystem::path parent = std::filesystem::canonical(given.parent_path(), error);
        whole = error ? given : parent / given.filename();
    }
    return whole.string();
}

}  // namespace

bool IsServedMount(const std::string& path) noexcept {
    try {
        const std::string wanted = TablePathOf(path);
        std::ifstream table("/proc/self/mountinfo");
        std::string type;
        // Fields: id, parent, device, root, mount point, options, optional fields up
        // to "-", then the type; the last mount on a point is the one in sight.
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point, word;
            fields >> id >> parent >> device >> root >> point;
            while (fields >> word && word != "-") {}
            std::string fileSystem;
            fields >> fileSystem;
            if (MountTablePath(point) == wanted) type = fileSystem;
        }
        return type == "fuse.vdk";
    } catch (...) {
        return false;
    }
}

namespace {

ServedTree& Served(fuse_req_t request) { return *static_cast<ServedTree*>(fuse_req_userdata(request)); }

void Init(void* served, fuse_conn_info* connection) {
    static_cast<ServedTree*>(served)->KernelOpens((connection->capable & FUSE_CAP_NO_OPEN_SUPPORT) != 0);
    // Whole files of the usual sizes in one request.
    connection->max_readahead = 1 << 20;
    connection->max_write = 1 << 20;
    // Bytes that lie in the archive as they are go from its file to the kernel
    // by splice, never through the program's memory.
    connection->want |= connection->capable & (FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE);
    // Listings always carry each name's attributes and node: no lookup per file,
    // and every file of a listed folder is one that bytes can be offered for.
    connection->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
}

void Lookup(fuse_req_t request, fuse_ino_t folder, const char* name) {
    fuse_entry_param entry{};
    const int error = Served(request).Lookup(folder, name, entry);
    // A missing name is kept by the kernel as such (a node of 0).
    if (error == 0 || (error == ENOENT && entry.entry_timeout > 0)) {
        fuse_reply_entry(request, &entry);
    } else {
        fuse_reply_err(request, error);
    }
}

void Forget(fuse_req_t request, fuse_ino_t node, std::uint64_t count) {
    Served(request).Forget(node, count);
    fuse_reply_none(request);
}

void ForgetMany(fuse_req_t request, size_t count, fuse_forget_data* nodes) {
    for (size_t i = 0; i < count; ++i) Served(request).Forget(nodes[i].ino, nodes[i].nlookup);
    fuse_reply_none(request);
}

void Attributes(fuse_req_t request, fuse_ino_t node, fuse_file_info*) {
    struct stat info {};
    if (const int error = Served(request).Attributes(node, info)) {
        fuse_reply_err(request, error);
    } else {
        fuse_reply_attr(request, &info, 24 * 3600.0);
    }
}

void ListFolder(fuse_req_t request, fuse_ino_t folder, size_t size, off_t from, bool plus) {
    std::vector<ServedTree::Listed> names;
    if (const int error = Served(request).List(folder, from, names)) {
        fuse_reply_err(request, error);
        return;
    }
    std::vector<char> buffer(size);
    std::size_t used = 0;
    for (const ServedTree::Listed& listed : names) {
        const std::size_t room = size - used;
        // The size first (a null buffer takes nothing): only a name that goes
        // to the kernel gets its node.
        fuse_entry_param entry{};
        const std::size_t needed = plus ? fuse_add_direntry_plus(request, nullptr, 0, listed.name.c_str(), &entry, 0)
                                        : fuse_add_direntry(request, nullptr, 0, listed.name.c_str(), &entry.attr, 0);
        if (needed > room) break;  // the rest in the next request, from this place
        entry = Served(request).Entry(folder, listed);
        if (plus) {
            fuse_add_direntry_plus(request, buffer.data() + used, room, listed.name.c_str(), &entry, listed.next);
        } else {
            fuse_add_direntry(request, buffer.data() + used, room, listed.name.c_str(), &entry.attr, listed.next);
        }
        used += needed;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void List(fuse_req_t request, fuse_ino_t folder, size_t size, off_t from, fuse_file_info*) {
    ListFolder(request, folder, size, from, false);
}

void ListPlus(fuse_req_t request, fuse_ino_t folder, size_t size, off_t from, fuse_file_info*) {
    ListFolder(request, folder, size, from, true);
}

void Open(fuse_req_t request, fuse_ino_t node, fuse_file_info* file) {
    if (const int error = Served(request).Open(node, file->flags, *file)) {
        fuse_reply_err(request, error);
    } else {
        fuse_reply_open(request, file);
    }
}

void OpenFolder(fuse_req_t request, fuse_ino_t node, fuse_file_info* file) {
    if (const int error = Served(request).OpenFolder(node)) {
        fuse_reply_err(request, error);
    } else {
        fuse_reply_open(request, file);
    }
}

void Read(fuse_req_t request, fuse_ino_t node, size_t n, off_t offset, fuse_file_info*) {
    ServedTree::ReadAnswer answer;
    if (const int error = Served(request).Read(node, n, offset, answer)) {
        fuse_reply_err(request, error);
    } else if (answer.range) {
        fuse_bufvec buffers = BuffersOf(*answer.range);
        fuse_reply_data(request, &buffers, FUSE_BUF_SPLICE_MOVE);
    } else {
        fuse_reply_buf(request, answer.bytes.data(), answer.bytes.size());
    }
}

// Every change is refused: the archive is read-only here (the kernel refuses
// most of them itself on a read-only mount).
void Refuse(fuse_req_t request) { fuse_reply_err(request, EROFS); }
void RefuseMake(fuse_req_t request, fuse_ino_t, const char*, mode_t, dev_t) { Refuse(request); }
void RefuseFolder(fuse_req_t request, fuse_ino_t, const char*, mode_t) { Refuse(request); }
void RefuseName(fuse_req_t request, fuse_ino_t, const char*) { Refuse(request); }
void RefuseLink(fuse_req_t request, const char*, fuse_ino_t, const char*) { Refuse(request); }
void RefuseHardLink(fuse_req_t request, fuse_ino_t, fuse_ino_t, const char*) { Refuse(request); }
void RefuseRename(fuse_req_t request, fuse_ino_t, const char*, fuse_ino_t, const char*, unsigned int) {
    Refuse(request);
}
void RefuseAttributes(fuse_req_t request, fuse_ino_t, struct stat*, int, fuse_file_info*) { Refuse(request); }
void RefuseWrite(fuse_req_t request, fuse_ino_t, const char*, size_t, off_t, fuse_file_info*) { Refuse(request); }
void RefuseCreate(fuse_req_t request, fuse_ino_t, const char*, mode_t, fuse_file_info*) { Refuse(request); }
void RefuseSetExtra(fuse_req_t request, fuse_ino_t, const char*, const char*, size_t, int) { Refuse(request); }
void RefuseRemoveExtra(fuse_req_t request, fuse_ino_t, const char*) { Refuse(request); }

fuse_lowlevel_ops Operations() {
    fuse_lowlevel_ops operations{};
    operations.init = Init;
    operations.lookup = Lookup;
    operations.forget = Forget;
    operations.forget_multi = ForgetMany;
    operations.getattr = Attributes;
    operations.readdir = List;
    operations.readdirplus = ListPlus;
    operations.open = Open;
    operations.read = Read;
    operations.opendir = OpenFolder;
    operations.mknod = RefuseMake;
    operations.mkdir = RefuseFolder;
    operations.unlink = RefuseName;
    operations.rmdir = RefuseName;
    operations.symlink = RefuseLink;
    operations.link = RefuseHardLink;
    operations.rename = RefuseRename;
    operations.setattr = RefuseAttributes;
    operations.write = RefuseWrite;
    operations.create = RefuseCreate;
    operations.setxattr = RefuseSetExtra;
    operations.removexattr = RefuseRemoveExtra;
    return operations;
}

}  // namespace

// With more than one thread, requests are served by a pool of libfuse's threads
// (at most settings.threads), so that the kernel's read-ahead of a file and the
// reads of several readers are answered at once.
int ServeReadOnly(ReadOnlyTree& tree, const MountSettings& settings, std::string& error) {
    std::vector<std::string> arguments = {"vdk", "-o",
                                          "ro,default_permissions,fsname=" + settings.name + ",subtype=vdk"};
    for (const std::string& option : settings.options) {
        arguments.push_back("-o");
        arguments.push_back(option);
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size());
    for (std::string& argument : arguments) argv.push_back(argument.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());

    ServedTree served(tree, settings);
    const fuse_lowlevel_ops operations = Operations();
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, &served);
    if (session == nullptr) {
        error = "cannot set up the file system (see the -o options)";
        return 2;
    }
    // Signals are caught before the mount exists, so that one arriving at any
    // moment after it ends the loop and unmounts instead of leaving a stale mount.
    if (fuse_set_signal_handlers(session) != 0) {
        fuse_session_destroy(session);
        error = "cannot serve the mount";
        return 2;
    }
    if (fuse_session_mount(session, settings.mountPoint.c_str()) != 0) {
        fuse_remove_signal_handlers(session);
        fuse_session_destroy(session);
        error = "cannot mount on " + settings.mountPoint;
        return 2;
    }
    // The mount is ready: a script may use it as soon as the command returns.
    if (fuse_daemonize(settings.foreground ? 1 : 0) != 0) {
        fuse_remove_signal_handlers(session);
        fuse_session_unmount(session);
        fuse_session_destroy(session);
        error = "cannot serve the mount";
        return 2;
    }
#ifdef __GLIBC__
    // Decoded pieces are made on one thread and let go of on another: as blocks
    // of their own they go back to the system when the cache lets them go, where
    // in the allocator's per-thread pools they would hold memory beyond its size.
    mallopt(M_MMAP_THRESHOLD, 64 << 10);
#endif
    served.Serve(session);
    tree.Serving(&served);
    int result = 0;
    if (settings.threads > 1) {
        fuse_loop_config* loop = fuse_loop_cfg_create();  // null: libfuse's defaults
        if (loop != nullptr) fuse_loop_cfg_set_max_threads(loop, settings.threads);
        result = fuse_session_loop_mt(session, loop);
        if (loop != nullptr) fuse_loop_cfg_destroy(loop);
    } else {
        result = fuse_session_loop(session);
    }
    tree.Serving(nullptr);
    served.Serve(nullptr);
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    fuse_opt_free_args(&args);
    if (result < 0) {
        error = std::string("the file system stopped: ") + std::strerror(-result);
        return 2;
    }
    return 0;
}

bool Unmount(const std::string& mountPoint, std::string& error) {
    // No shell: the mount point is one argument, whatever its characters.
    std::string program = "fusermount3", unmount = "-u", quiet = "-q";
    std::string point = mountPoint;
    char* argv[] = {program.data(), unmount.data(), quiet.data(), point.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "fusermount3", nullptr, nullptr, argv, environ) != 0) {
        error = "cannot run fusermount3 (is fuse3 installed?)";
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "cannot unmount " + mountPoint + ": fusermount3 failed (a program may still use a file in it)";
        return false;
    }
    return true;
}

}  // namespace quarrow
