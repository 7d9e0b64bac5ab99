// vdk mount: the archive as a read-only folder; vdk unmount ends it.
#include <chrono>
#include <filesystem>
#include <map>

#include "archive_tree.h"
#include "command_options.h"
#include "commands.h"

namespace quarrow::vdk {
namespace {

// Seconds since 1970, or 0 where the time cannot be read, so a failure here does not stop the
// mount. The file clock may count from another epoch, hence the step through the system clock.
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
    // canonical() reports a path that does not exist through the error code; the second test
    // catches one that exists but is not a folder.
    if (error || !std::filesystem::is_directory(settings.mountPoint))
        throw CannotRun("no folder " + options.mountPoint + " to mount on");

    Output output(common.quiet);
    Session session(common, output);
    // A mount covers what the folder holds until it is unmounted: nothing is lost,
    // but a user who looks there should know why it is gone.
    if (std::filesystem::directory_iterator(settings.mountPoint, error) != std::filesystem::directory_iterator())
        output.Note(options.mountPoint + " holds files: they are hidden while the archive is mounted there");
    Selection everything;
    ArchiveTree::Settings served;
    served.cacheBytes = options.cacheBytes;
    // Resolved once, so the tree and the server work with the same number of threads.
    served.threads = ThreadCount(options.threads);
    served.archivePath = common.archive;
    // Declared after the session it is built on, so it is destroyed before it.
    ArchiveTree tree(session, session.Entries(everything, Session::Flags::WithoutOverlaps), served);
    settings.threads = served.threads;
    settings.foreground = options.foreground;
    settings.options = options.fuseOptions;
    settings.modified = ModifiedSeconds(common.archive);
    settings.name = "vdk";
    std::string problem;
    int status = ServeReadOnly(tree, settings, problem);
    // ServeReadOnly returns the status and leaves the reason in the string.
    if (status != 0) output.Error(problem);
    return status;
}

// Returns 0 once unmounted and 2 if Unmount fails, while the checks before it throw. Where
// mounting is not available both checks are skipped, and Unmount itself tells what is wrong.
int RunUnmount(const std::string& mountPoint) {
    if (MountingAvailable() && !IsMountPoint(mountPoint)) {
        std::error_code missing;
        throw CannotRun("cannot unmount " + mountPoint + ": " +
                        (std::filesystem::exists(mountPoint, missing) ? "it is not a mount point" : "no such folder"));
    }
    // Only what vdk mount serves: fusermount3 run as root takes any file system away.
    if (MountingAvailable() && !IsServedMount(mountPoint)) throw CannotRun(mountPoint + " is not a vdk mount");
    std::string error;
    if (Unmount(mountPoint, error)) return 0;
    Output(false).Error(error);
    return 2;
}

namespace {

// 256M, 1G, 64K or plain bytes.
std::uint64_t ParseSize(const std::string& text) {
    // The number of characters the number took up; 0 means that there was none. For "256M" it
    // becomes 3, which leaves "M" as the unit, and the result is 256 shifted left by 20, or
    // 268435456.
    std::size_t used = 0;
    std::uint64_t value = 0;
    try {
        // Throws both for text without a number and for one too large for 64 bits; either way the
        // size is refused below.
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Whatever follows the number must match a key of the table exactly, so "256MB" is refused and
    // plain bytes match the empty key.
    std::string unit = text.substr(used);
    const std::map<std::string, int> shifts = {{"", 0},   {"K", 10}, {"M", 20}, {"G", 30},
                                               {"k", 10}, {"m", 20}, {"g", 30}};
    auto shift = shifts.find(unit);
    // Shifting the largest 64-bit value right gives the greatest number that can be shifted left
    // without losing bits. For G, 2^34 - 1 passes and 2^34 does not. The unit is looked at first,
    // because the end iterator must not be read.
    if (used == 0 || shift == shifts.end() || value > (~std::uint64_t{0} >> shift->second))
        throw CLI::ValidationError("--cache-size", "'" + text + "' is no size (for example 256M or 1G)");
    // "-5" reads as a huge number, and 0 would decode every read anew.
    if (value == 0 || text.find('-') != std::string::npos)
        throw CLI::ValidationError("--cache-size", "'" + text + "': the cache needs a size above zero (256M, 1G)");
    return value << shift->second;
}

}  // namespace

CommandLine MountCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<MountCommandOptions>();
    // Kept as text, so the default goes through ParseSize like a size the user gives.
    auto cacheSize = std::make_shared<std::string>("256M");
    CLI::App* command = vdk.add_subcommand("mount", "Mount the archive as a read-only folder (Linux, FUSE)");
    AddArchiveOptions(command, *common, Progress::None);
    command->add_option("mountpoint", options->mountPoint, "The folder to mount it on")->required();
    command->add_flag("-f,--foreground", options->foreground, "Stay in the foreground (else: background once mounted)");
    command->add_option("--cache-size", *cacheSize, "Decoded compressed entries kept in memory (default 256M)");
    AddThreadsOption(command, options->threads,
                     "Reads served at once, and decoding ahead of them (default: one a core)");
    Repeatable(command->add_option("-o", options->fuseOptions, "A FUSE mount option (repeatable)"), "OPTION");
    // The size is parsed in the check callback, which main runs in the same try block as the
    // parser. A bad size is therefore explained like other option errors, before the archive is
    // opened.
    return {command, [options, cacheSize] { options->cacheBytes = ParseSize(*cacheSize); },
            [common, options] { return RunMount(*common, *options); }};
}

// Needs no archive options: the mount point alone tells what to end.
CommandLine UnmountCommandLine(CLI::App& vdk) {
    auto mountPoint = std::make_shared<std::string>();
    CLI::App* command = vdk.add_subcommand("unmount", "Unmount a folder that vdk mount serves");
    command->add_option("mountpoint", *mountPoint, "The mounted folder")->required();
    return {command, [] {}, [mountPoint] { return RunUnmount(*mountPoint); }};
}

}  // namespace quarrow::vdk
