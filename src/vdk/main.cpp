// vdk: the archive tool for modders, archivists and scripts. list, test, cat,
// extract and pack, with options, patterns, JSON and exit statuses that mean something:
// 0 all well, 1 something was wrong with some entries, 2 the command could not run.
#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "command_words.h"
#include "commands.h"
#include "platform/standard_streams.h"
#include "platform/stop_requests.h"

namespace {

using namespace quarrow;
using namespace quarrow::vdk;

constexpr int kCannotRun = 2;

// Errors go out as raw bytes, the same on every system.
int CannotRunBecause(const std::string& text) {
    Output(false).Error(text);
    return kCannotRun;
}

void AddProgressOption(CLI::App* command, std::string& progress) {
    command
        ->add_option("--progress", progress, "A progress line on standard error: auto (on a terminal), always, never")
        ->check(OneOf({"auto", "always", "never"}))
        ->type_name("auto|always|never");
}

void AddArchiveOptions(CLI::App* command, CommonOptions& common) {
    command->add_option("archive", common.archive, "The archive (.vdk)")->required()->type_name("ARCHIVE");
    command->add_option("-n,--names", common.names,
                        "The name list (default: Demo.txt or Retail.txt beside the archive, then here)");
    command->add_option("--name-encoding", common.encoding,
                        "The character set of the name list's lines (default: bytes as they are)");
    command->add_flag("-q,--quiet", common.quiet, "No notes on standard error");
    AddProgressOption(command, common.progress);
}

// An option that may be given again and again: each use takes exactly one value, as
// in tar, so that the arguments after it stay the command's own.
CLI::Option* Repeatable(CLI::Option* option) { return option->allow_extra_args(false); }

// A compression level, by the names CompressionLevelNamed takes.
CLI::Option* AddLevelOption(CLI::App* command, const std::string& names, std::string& level,
                            const std::string& description) {
    return command->add_option(names, level, description)
        ->check(OneOf({"fastest", "fast", "best"}))
        ->type_name("fastest|fast|best");
}

void AddSelectOptions(CLI::App* command, CommonOptions& common) {
    command->add_option("select", common.selects,
                        "Entries to take: shell patterns matched against the listed path (* ** ? [...]), #N or #N-M");
    Repeatable(command->add_option("--exclude", common.excludes, "Leave out entries that match (repeatable)"));
    command->add_flag("--case-sensitive", common.caseSensitive, "Patterns tell upper from lower case");
}

Edition ParseEdition(const std::string& name) {
    if (const std::optional<Edition> edition = WritableEditionKeyed(name)) return *edition;
    throw CLI::ValidationError("--edition",
                               "unknown edition '" + name + "' (demo, pc-shareware, pc-retail or mac-shareware)");
}

// 256M, 1G, 64K or plain bytes.
std::uint64_t ParseSize(const std::string& text) {
    std::size_t used = 0;
    std::uint64_t value = 0;
    try {
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    std::string unit = text.substr(used);
    const std::map<std::string, int> shifts = {{"", 0},   {"K", 10}, {"M", 20}, {"G", 30},
                                               {"k", 10}, {"m", 20}, {"g", 30}};
    auto shift = shifts.find(unit);
    if (used == 0 || shift == shifts.end() || value > (~std::uint64_t{0} >> shift->second))
        throw CLI::ValidationError("--cache-size", "'" + text + "' is no size (for example 256M or 1G)");
    return value << shift->second;
}

int RunVdk(int argc, char** argv) {
    CLI::App app{
        "vdk: list, inspect, test, cat, extract, mount, pack and update Valdrekka data archives (.vdk).\n"
        "Exit status: 0 all well, 1 something was wrong with some entries, 2 the command could not run.",
        "vdk"};
    app.set_version_flag("--version", "vdk " QUARROW_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);

    CommonOptions common;
    ListOptions list;
    auto* listCommand =
        app.add_subcommand("list", "List the entries: number, method, packed bytes, size, path")->alias("l");
    listCommand->set_help_flag("--help", "Show this help");
    AddArchiveOptions(listCommand, common);
    AddSelectOptions(listCommand, common);
    listCommand->add_flag("-h,--human-readable", list.human, "Sizes as 1.2K, 3.4M");
    listCommand->add_flag("-l,--long", list.longFormat, "Also the offset and the flags");
    listCommand->add_flag("--all", list.all, "Also the absent entries");
    listCommand->add_option("--format", list.format, "text, tsv, json or jsonl")
        ->check(OneOf({"text", "tsv", "json", "jsonl"}))
        ->type_name("text|tsv|json|jsonl");
    listCommand->add_option("--hash", list.hash, "Add each entry's digest: sha256, sha1, md5 or crc32")
        ->check(OneOf({"sha256", "sha1", "md5", "crc32"}))
        ->type_name("sha256|sha1|md5|crc32");

    InfoOptions info;
    auto* infoCommand = app.add_subcommand("info", "Show the archive's edition, entries, sizes and name list");
    AddArchiveOptions(infoCommand, common);
    infoCommand->add_option("--format", info.format, "text or json")
        ->check(OneOf({"text", "json"}))
        ->type_name("text|json");

    TestOptions test;
    auto* testCommand = app.add_subcommand("test", "Check the selected entries' structure; write nothing")->alias("t");
    AddArchiveOptions(testCommand, common);
    AddSelectOptions(testCommand, common);
    testCommand->add_option("--format", test.format, "text or json")
        ->check(OneOf({"text", "json"}))
        ->type_name("text|json");
    testCommand
        ->add_option("--threads", test.threads, "Threads that decode (default: one per core; the results are the same)")
        ->check(NumberFrom(1, 256))
        ->type_name("N");

    CatOptions cat;
    auto* catCommand = app.add_subcommand("cat", "Write one entry to standard output, byte for byte");
    AddArchiveOptions(catCommand, common);
    catCommand->add_option("entry", cat.entry, "The entry: its path as listed, or #N")->required();
    catCommand->add_flag("--force", cat.force, "Write it even to a terminal");

    ExtractCommandOptions extract;
    std::vector<std::string> filesFrom;
    bool overwrite = false;
    std::string collisions = "warn";
    auto* extractCommand =
        app.add_subcommand("extract", "Write the selected entries below a folder, each file whole or not at all")
            ->alias("x");
    AddArchiveOptions(extractCommand, common);
    AddSelectOptions(extractCommand, common);
    extractCommand->add_option("-o,--output", extract.outputFolder,
                               "The folder to write into (default: the archive's path without its extension)");
    Repeatable(extractCommand->add_option("-T,--files-from", filesFrom,
                                          "Read SELECT arguments from a file, one a line (repeatable)"));
    extractCommand->add_flag("--overwrite", overwrite, "Replace files that are there (the default)");
    extractCommand->add_flag("-k,--keep", extract.rule.Keep, "Leave files that are there alone")->excludes("--overwrite");
    extractCommand->add_flag("--dry-run", extract.dryRun, "Say what would be created, replaced or kept; write nothing");
    extractCommand
        ->add_option("--collisions", collisions,
                     "Entries that meet at one file (also in case only): warn (later over earlier), "
                     "rename (the later one gets \" (2)\"), error (write nothing)")
        ->check(OneOf({"warn", "rename", "error"}))
        ->type_name("warn|rename|error");
    extractCommand->add_flag("-L,--lowercase", extract.rule.Lowercase, "Write every path in lower case");
    extractCommand->add_flag("-j,--junk-paths", extract.rule.JunkPaths,
                             "Write every entry into the folder by its file name alone");
    extractCommand->add_flag("-v,--verbose", extract.verbose, "Print each path as it is written");
    extractCommand->add_flag("--force", extract.force,
                             "Write even when the entries make more bytes than the output folder's disk has free");
    extractCommand->add_flag("--follow-links", extract.rule.FollowLinks,
                             "Follow symbolic links found inside the output folder (not followed by default)");
    extractCommand
        ->add_option("--threads", extract.threads,
                     "Threads that write files (default: one per core; the files and the report are the same)")
        ->check(NumberFrom(1, 256))
        ->type_name("N");

    MountCommandOptions mount;
    std::string cacheSize = "256M";
    auto* mountCommand = app.add_subcommand("mount", "Mount the archive as a read-only folder (Linux, FUSE)");
    AddArchiveOptions(mountCommand, common);
    mountCommand->add_option("mountpoint", mount.mountPoint, "The folder to mount it on")->required();
    mountCommand->add_flag("-f,--foreground", mount.foreground,
                           "Stay in the foreground (else: background once mounted)");
    mountCommand->add_option("--cache-size", cacheSize, "Decoded compressed entries kept in memory (default 256M)");
    Repeatable(mountCommand->add_option("-o", mount.fuseOptions, "A FUSE mount option (repeatable)"));
    std::string unmountPoint;
    auto* unmountCommand = app.add_subcommand("unmount", "Unmount a folder that vdk mount serves");
    unmountCommand->add_option("mountpoint", unmountPoint, "The mounted folder")->required();

    PackCommandOptions pack;
    std::string edition, level = "fast";
    bool store = false, compress = false;
    auto* packCommand = app.add_subcommand("pack", "Write an archive from a folder of files and a name list");
    packCommand->add_option("-e,--edition", edition, "demo, pc-shareware, pc-retail or mac-shareware")->required();
    packCommand->add_option("-i,--input", pack.pack.InputFolder, "The folder that holds the entries' files")
        ->required();
    packCommand->add_option("-l,--list", pack.pack.ListPath,
                            "The name list: line N is entry N's path below the folder (required but for mac-shareware, "
                            "whose entries are then the files named N.ext)");
    packCommand->add_option("-o,--output", pack.pack.OutputPath,
                            "The archive to write; it appears only once complete (required but with --dry-run)");
    packCommand->add_option("--base", pack.pack.BasePath,
                            "An older archive of the edition: entries whose files are unchanged are copied from it "
                            "as they lie");
    packCommand->add_flag("--dry-run", pack.dryRun,
                          "Print which file each entry comes from, and the notes; write nothing");
    packCommand->add_option("--name-encoding", pack.pack.NameEncoding,
                            "The character set of the list's lines: files are looked for under the UTF-8 names "
                            "that vdk extract with the same --name-encoding writes");
    packCommand->add_flag("-s,--store", store, "Store the entries as they are");
    packCommand->add_flag("-c,--compress", compress, "Compress demo and PC entries (the default)");
    AddLevelOption(packCommand, "--level", level,
                   "fastest (one candidate a position), fast (a shallow search, the default) or best (optimal "
                   "parsing)");
    // -L is lower case in extract, as in unzip; here it stays the level, unshown, for older scripts.
    AddLevelOption(packCommand, "-L", level, "")->group("");
    packCommand->add_flag("-q,--quiet", pack.quiet, "No notes and no summary on standard error");
    AddProgressOption(packCommand, pack.progress);
    packCommand
        ->add_option("--threads", pack.threads, "Threads that encode (default: one per core; the archive is the same)")
        ->check(NumberFrom(1, 256))
        ->type_name("N");

    UpdateOptions update;
    std::string updateLevel = "fast";
    auto* updateCommand =
        app.add_subcommand("update", "Write an archive anew from the old one and a folder of changed and added files");
    AddArchiveOptions(updateCommand, common);
    updateCommand->add_option("select", common.selects,
                              "Only these entries' files are looked at: patterns as for list (* ** ? [...]), #N or "
                              "#N-M; the others are copied");
    updateCommand->add_option("-i,--input", update.input,
                              "The folder of changed and added files (default: the archive's path without its "
                              "extension, where vdk extract writes)");
    updateCommand->add_option("-l,--list", update.list,
                              "A new name list: its lines past the old table's end become new entries (default: "
                              "the archive's list)");
    updateCommand->add_option("-o,--output", update.output,
                              "Write the new archive here (default: in place of the old)");
    Repeatable(updateCommand->add_option("--remove", update.removes,
                                         "Leave the entries that match absent (repeatable; patterns as for list)"));
    updateCommand->add_flag("--case-sensitive", common.caseSensitive, "Patterns tell upper from lower case");
    updateCommand->add_flag("-s,--store", update.store, "Store the files packed anew as they are");
    AddLevelOption(updateCommand, "--level", updateLevel,
                   "fastest, fast (the default) or best, for the files packed anew");
    updateCommand->add_flag("--force", update.force,
                            "Update a damaged archive: its sound entries are carried over, the damaged left out");
    updateCommand->add_option("--threads", update.threads, "Threads that check and encode (default: one per core)")
        ->check(NumberFrom(1, 256))
        ->type_name("N");

    std::string helpTopic;
    auto* helpCommand = app.add_subcommand("help", "Show the help of vdk or of a command");
    helpCommand->add_option("command", helpTopic, "list, info, test, cat, extract, mount, unmount, pack or update");

    std::vector<std::string> commandNames;
    for (const CLI::App* command : app.get_subcommands({})) {
        commandNames.push_back(command->get_name());
        for (const std::string& alias : command->get_aliases()) commandNames.push_back(alias);
    }
    // A mistyped command is said so, with the nearest one, before the parser takes it
    // for something else.
    auto unknownCommand = [&](const std::string& word) {
        auto near = Nearest(word, commandNames);
        return CannotRunBecause(
            "unknown command '" + word + "'" + (near ? " (did you mean '" + *near + "'?)" : "") +
            "; the commands are " +
            WordList({"list", "info", "test", "cat", "extract", "mount", "unmount", "pack", "update", "help"}) +
            " (see vdk --help)");
    };
    if (argc > 1 && argv[1][0] != '-' &&
        std::find(commandNames.begin(), commandNames.end(), argv[1]) == commandNames.end())
        return unknownCommand(argv[1]);

    try {
        app.parse(argc, argv);
        if (helpCommand->parsed()) {
            if (!helpTopic.empty() &&
                std::find(commandNames.begin(), commandNames.end(), helpTopic) == commandNames.end())
                return unknownCommand(helpTopic);
            CLI::App* topic = helpTopic.empty() ? &app : app.get_subcommand(helpTopic);
            std::cout << app.get_formatter()->make_help(topic, topic == &app ? "vdk" : "vdk " + helpTopic,
                                                        CLI::AppFormatMode::Normal);
            return 0;
        }
        if (mountCommand->parsed()) mount.cacheBytes = ParseSize(cacheSize);
        extract.rule.Collisions = collisions == "rename"  ? CollisionMode::Rename
                             : collisions == "error" ? CollisionMode::Error
                                                     : CollisionMode::Warn;
        update.level = *CompressionLevelNamed(updateLevel);
        if (packCommand->parsed()) {
            pack.pack.Edition = ParseEdition(edition);
            const bool mac = pack.pack.Edition == Edition::EditionMacShareware;
            if (store && compress) throw CLI::ValidationError("--store and --compress exclude each other");
            if (mac && compress)
                throw CLI::ValidationError("mac-shareware archives hold their entries raw: --compress does not apply");
            if (!mac && pack.pack.ListPath.empty()) throw CLI::ValidationError("--list is required for this edition");
            if (!pack.dryRun && pack.pack.OutputPath.empty())
                throw CLI::ValidationError("--output is required (or --dry-run, which writes nothing)");
            pack.pack.Compress = !mac && !store;
            pack.pack.Level = *CompressionLevelNamed(level);
        }
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error, std::cout, std::cerr);
        return CannotRunBecause(ExplainParseError(error, app));
    } catch (const std::exception& error) {
        return CannotRunBecause(error.what());
    }

    try {
        if (listCommand->parsed()) return RunList(common, list);
        if (infoCommand->parsed()) return RunInfo(common, info);
        if (testCommand->parsed()) return RunTest(common, test);
        if (catCommand->parsed()) return RunCat(common, cat);
        if (extractCommand->parsed()) {
            for (const std::string& file : filesFrom)
                for (std::string& argument : SelectArgumentsFromFile(file)) common.selects.push_back(std::move(argument));
            // Ctrl+C and SIGTERM end the run between writes, leaving no temporary file.
            CatchStopRequests();
            return RunExtract(common, extract);
        }
        if (mountCommand->parsed()) return RunMount(common, mount);
        if (unmountCommand->parsed()) return RunUnmount(unmountPoint);
        if (packCommand->parsed()) return RunPack(pack);
        if (updateCommand->parsed()) return RunUpdate(common, update);
    } catch (const Failure& failure) {
        return CannotRunBecause(failure.Message());
    } catch (const OutputClosed&) {
        return CannotRunBecause("cannot write to standard output");
    } catch (const std::exception& error) {
        return CannotRunBecause(error.what());
    }
    return kCannotRun;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever escapes the command (memory ran out, say) is a message and status 2,
    // never an abort.
    try {
        return RunVdk(argc, argv);
    } catch (const std::exception& error) {
        WriteStandard(StandardStream::Error, "vdk: ");
        WriteStandard(StandardStream::Error, error.what());
        WriteStandard(StandardStream::Error, "\n");
    } catch (...) {
        WriteStandard(StandardStream::Error, "vdk: stopped by an unexpected failure\n");
    }
    return kCannotRun;
}
