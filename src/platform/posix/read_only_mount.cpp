#include "platform/read_only_mount.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/fuse_operations.h"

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

// The file system runs single-threaded: one request at a time. Reading a
// compressed entry decodes it with the one entry reader, whose carried state
// (and the cache of decoded entries) would otherwise need a lock around every
// read; stored entries are a positioned read of the archive and cost little.
// Reads from several processes are safe: the kernel queues them.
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

    fuse_operations operations = ReadOnlyOperations(tree, settings);
    fuse* system = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (system == nullptr) {
        error = "cannot set up the file system (see the -o options)";
        return 2;
    }
    // Signals are caught before the mount exists, so that one arriving at any
    // moment after it ends the loop and unmounts instead of leaving a stale mount.
    fuse_session* session = fuse_get_session(system);
    if (fuse_set_signal_handlers(session) != 0) {
        fuse_destroy(system);
        error = "cannot serve the mount";
        return 2;
    }
    if (fuse_mount(system, settings.mountPoint.c_str()) != 0) {
        fuse_remove_signal_handlers(session);
        fuse_destroy(system);
        error = "cannot mount on " + settings.mountPoint;
        return 2;
    }
    // The mount is ready: a script may use it as soon as the command returns.
    if (fuse_daemonize(settings.foreground ? 1 : 0) != 0) {
        fuse_remove_signal_handlers(session);
        fuse_unmount(system);
        fuse_destroy(system);
        error = "cannot serve the mount";
        return 2;
    }
    int result = fuse_loop(system);
    fuse_remove_signal_handlers(session);
    fuse_unmount(system);
    fuse_destroy(system);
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
