/*
 * Declares the options that several commands share, each function adding its own group to the
 * subcommand it is given. CLI11 keeps references to the variables passed in and writes them during
 * parsing, so these must outlive the parse, and a value whose option is absent keeps what the
 * caller put there. The value checks run while the line is parsed.
 */
#include "command_options.h"

namespace quarrow::vdk {

void AddProgressOption(CLI::App* command, std::string& progress) {
    command
        ->add_option("--progress", progress, "A progress line on standard error: auto (on a terminal), always, never")
        ->check(OneOf({"auto", "always", "never"}))
        ->type_name("auto|always|never");
}

void AddArchiveOptions(CLI::App* command, CommonOptions& common, Progress progress) {
    command->add_option("archive", common.archive, "The archive (.vdk)")->required()->type_name("ARCHIVE");
    command->add_option("-n,--names", common.names,
                        "The name list (default: Demo.txt or Retail.txt beside the archive, then here)");
    command->add_option("--name-encoding", common.encoding,
                        "The character set of the name list's lines (default: bytes as they are)");
    command->add_flag("-q,--quiet", common.quiet, "No notes on standard error");
    // A command that shows no progress refuses the option rather than ignore it.
    if (progress == Progress::Shown) AddProgressOption(command, common.progress);
}

// TakeAll keeps the values of all uses together, while one value a use leaves the next word free:
// in "--exclude a --exclude b c" the option gets a and b, and c stays a positional.
CLI::Option* Repeatable(CLI::Option* option, const std::string& valueName) {
    return option->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->type_name(valueName);
}

CLI::Option* AddLevelOption(CLI::App* command, const std::string& names, std::string& level,
                            const std::string& description) {
    return command->add_option(names, level, description)
        ->check(OneOf({"fastest", "fast", "best"}))
        ->type_name("fastest|fast|best");
}

void AddSelectOptions(CLI::App* command, CommonOptions& common) {
    // CLI11 fills positionals in the order they were declared, so AddArchiveOptions has to run
    // first on the same command for the first word to be the archive.
    command->add_option("select", common.selects,
                        "Entries to take: patterns on the listed path as tar reads them (no /: a name at any depth; "
                        "a folder: all below it; /x: from the top; * ** ? [...]), #N or #N-M");
    Repeatable(command->add_option("--exclude", common.excludes, "Leave out entries that match (repeatable)"),
               "PATTERN");
    command->add_flag("--case-sensitive", common.caseSensitive, "Patterns tell upper from lower case");
}

void AddThreadsOption(CLI::App* command, unsigned& threads, const std::string& description) {
    // 0, as in xz and zstd, is one a core: the default said aloud.
    command->add_option("--threads", threads, description)->check(NumberFrom(0, 256))->type_name("N");
}

}  // namespace quarrow::vdk
