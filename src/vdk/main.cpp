// vdk: the archive tool for modders, archivists and scripts. list, test, cat,
// extract and pack, with options, patterns, JSON and exit statuses that mean something:
// 0 all well, 1 something was wrong with some entries, 2 the command could not run.
// This file only dispatches: each command declares, checks and runs its own
// options (command_options.h).
#include <algorithm>
#include <iostream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "command_options.h"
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

int RunCommand(const CommandLine& command) {
    try {
        return command.run();
    } catch (const Failure& failure) {
        return CannotRunBecause(failure.Message());
    } catch (const OutputClosed&) {
        return CannotRunBecause("cannot write to standard output");
    } catch (const std::exception& error) {
        return CannotRunBecause(error.what());
    }
}

int RunVdk(int argc, char** argv) {
    CLI::App app{
        "vdk: list, inspect, test, cat, extract, mount, pack and update Valdrekka data archives (.vdk).\n"
        "Exit status: 0 all well, 1 something was wrong with some entries, 2 the command could not run.",
        "vdk"};
    app.set_version_flag("--version", "vdk " QUARROW_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);
    // "/readme.txt" is a pattern, not a Windows-style option; the commands inherit it.
    app.allow_windows_style_options(false);

    const std::vector<CommandLine> commands = {
        ListCommandLine(app),    InfoCommandLine(app),    TestCommandLine(app),
        CatCommandLine(app),     ExtractCommandLine(app), MountCommandLine(app),
        UnmountCommandLine(app), PackCommandLine(app),    UpdateCommandLine(app),
    };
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
    // An option before the command, as some tools take them: each command has its
    // own, so say where it goes rather than what the parser makes of it.
    if (argc > 2 && argv[1][0] == '-' && std::string_view(argv[1]) != "--help" && std::string_view(argv[1]) != "-h" &&
        std::string_view(argv[1]) != "--version") {
        for (int i = 2; i < argc; ++i) {
            if (std::find(commandNames.begin(), commandNames.end(), argv[i]) == commandNames.end()) continue;
            return CannotRunBecause(std::string(argv[1]) + " goes after the command: vdk " + argv[i] + " " + argv[1] +
                                    " ...");
        }
    }

    const CommandLine* chosen = nullptr;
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
        for (const CommandLine& command : commands)
            if (command.command->parsed()) chosen = &command;
        if (chosen) chosen->check();
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error, std::cout, std::cerr);
        return CannotRunBecause(ExplainParseError(error, app));
    } catch (const std::exception& error) {
        return CannotRunBecause(error.what());
    }
    if (!chosen) return kCannotRun;

    const int status = RunCommand(*chosen);
    // A command that was asked to stop has cleaned up by now; it ends as the
    // signal ends a program, so that a shell loop around vdk stops too.
    EndAsStopRequested();
    return status;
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
