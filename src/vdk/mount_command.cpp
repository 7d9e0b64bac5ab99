// vdk mount: the archive as a read-only folder; vdk unmount ends it.
#include <chrono>
#include <filesystem>

#include "archive_tree.h"
#include "commands.h"

namespace quarrow::vdk {
namespace {

std::int64_t ModifiedSeconds(const std::string& path) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

int RunMount(const CommonOptions& common, const MountCommandOptions& options) {
    if (!MountingAvailable())
        throw CannotRun("mounting is not available here (no /dev/fuse, or not on Linux); use vdk extract");
    if (IsMountPoint(options.mountPoint))
        throw CannotRun(options.mountPoint + " is already a mount point: unmount it first (vdk unmount " +
                        options.mountPoint + ")");
    MountSettings settings;
    // The whole path: the server leaves the current folder, and unmounts by it.
    std::error_code error;
    settings.mountPoint = std::filesystem::canonical(options.mountPoint, error).string();
    if (error || !std::filesystem::is_directory(settings.mountPoint))
        throw CannotRun("no folder " + options.mountPoint + " to mount on");

    Output output(common.quiet);
    Session session(common, output);
    Selection everything;
    ArchiveTree tree(session, session.Entries(everything, Session::Flags::WithoutOverlaps), options.cacheBytes);
    settings.foreground = options.foreground;
    settings.options = options.fuseOptions;
    settings.modified = ModifiedSeconds(common.archive);
    settings.name = "vdk";
    std::string problem;
    int status = ServeReadOnly(tree, settings, problem);
    if (status != 0) output.Error(problem);
    return status;
}

int RunUnmount(const std::string& mountPoint) {
    if (MountingAvailable() && !IsMountPoint(mountPoint)) {
        std::error_code missing;
        throw CannotRun("cannot unmount " + mountPoint + ": " +
                        (std::filesystem::exists(mountPoint, missing) ? "it is not a mount point" : "no such folder"));
    }
    std::string error;
    if (Unmount(mountPoint, error)) return 0;
    Output(false).Error(error);
    return 2;
}

}  // namespace quarrow::vdk
