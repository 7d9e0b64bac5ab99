// What each vdk command declares on its own subcommand: the options that several
// commands share, and what main gets back from a command to run it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "command_words.h"
#include "session.h"

namespace quarrow::vdk {

// A command on the command line: its subcommand, what it checks once the line is
// parsed (a CLI::ValidationError is said as the parser's own failures are), and
// how it runs (returning the exit status). Whatever the parser writes into lives in
// these two functions' captures, as long as the command line.
struct CommandLine {
    CLI::App* command = nullptr;
    std::function<void()> check = [] {};
    std::function<int()> run;
};

// The archive, -n, --name-encoding, -q and, for a command that can show one
// (`progress`), --progress.
enum class Progress { Shown, None };
void AddArchiveOptions(CLI::App* command, CommonOptions& common, Progress progress = Progress::Shown);
// The select arguments, --exclude and --case-sensitive.
void AddSelectOptions(CLI::App* command, CommonOptions& common);
// --progress=auto|always|never.
void AddProgressOption(CLI::App* command, std::string& progress);
// A compression level, by the names CompressionLevelNamed takes.
CLI::Option* AddLevelOption(CLI::App* command, const std::string& names, std::string& level,
                            const std::string& description);
// --threads N, from 0 to 256 (0, the default, is one a core).
void AddThreadsOption(CLI::App* command, unsigned& threads, const std::string& description);
// An option that may be given again and again: each use takes exactly one value, as
// in tar, so that the arguments after it stay the command's own; the help shows
// it as "--exclude PATTERN", with `valueName`, once.
CLI::Option* Repeatable(CLI::Option* option, const std::string& valueName);

// The commands, in the order --help shows them.
CommandLine ListCommandLine(CLI::App& vdk);
CommandLine InfoCommandLine(CLI::App& vdk);
CommandLine TestCommandLine(CLI::App& vdk);
CommandLine CatCommandLine(CLI::App& vdk);
CommandLine ExtractCommandLine(CLI::App& vdk);
CommandLine MountCommandLine(CLI::App& vdk);
CommandLine UnmountCommandLine(CLI::App& vdk);
CommandLine PackCommandLine(CLI::App& vdk);
CommandLine UpdateCommandLine(CLI::App& vdk);

}  // namespace quarrow::vdk
