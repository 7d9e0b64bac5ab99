// Runs a built program as a child process and captures what it does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrow::testing {

struct ProgramRun {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
    int status = -1;  // exit status, or 128 + signal number
};

struct ProgramOptions {
    std::filesystem::path workingFolder = ".";
    std::string input;                // given on standard input
    std::string outputFile;           // if set, standard output goes to this file instead
    std::uint64_t fileSizeLimit = 0;  // if set, files the program writes cannot grow past it
    bool terminal = false;            // standard output on a pseudo-terminal (raw: no conversions)
    int errorTerminalColumns = 0;     // if set, standard error on a pseudo-terminal this wide
    // If set, asked every few milliseconds (with the program's process id) while
    // the program runs; once it answers true, the program gets `signal` (once).
    std::function<bool(int)> signalWhen;
    int signal = 15;  // SIGTERM
    // The program leads a process group of its own, and the signal goes to the whole
    // group, as a terminal's Ctrl+C reaches every program of a shell's job.
    bool ownProcessGroup = false;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options);

// The quarrow binary that the build made.
const std::string& QuarrowBinary();
// The vdk binary that the build made (vdk.exe beside quarrow.exe for Windows).
const std::string& VdkBinary();

}  // namespace quarrow::testing
