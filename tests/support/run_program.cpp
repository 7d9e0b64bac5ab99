#include "support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace quarrow::testing {
namespace {

void ThrowSystemError(const char* what) { throw std::runtime_error(std::string(what) + " failed"); }

// A pipe, or a raw pseudo-terminal (`columns` wide where given): fds[0] is the
// test's side (the terminal's master), fds[1] the program's.
void OpenStream(int fds[2], bool terminal, int columns) {
    if (!terminal) {
        if (::pipe(fds)) ThrowSystemError("pipe");
        return;
    }
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&fds[0], &fds[1], nullptr, nullptr, columns > 0 ? &size : nullptr) != 0) ThrowSystemError("openpty");
    termios raw{};
    ::tcgetattr(fds[1], &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fds[1], TCSANOW, &raw);
}

}  // namespace

const std::string& QuarrowBinary() {
    static const std::string binary = [] {
        const char* chosen = std::getenv("QUARROW_TEST_WINDOWS_BINARY");
        return std::string(chosen != nullptr && *chosen != '\0' ? chosen : QUARROW_BINARY);
    }();
    return binary;
}

const std::string& VdkBinary() {
    static const std::string binary = [] {
        const char* chosen = std::getenv("QUARROW_TEST_WINDOWS_BINARY");
        if (chosen == nullptr || *chosen == '\0') return std::string(QUARROW_VDK_BINARY);
        std::string windows(chosen);
        return windows.substr(0, windows.find_last_of('/') + 1) + "vdk.exe";
    }();
    return binary;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe(inPipe)) ThrowSystemError("pipe");
    OpenStream(errPipe, options.errorTerminalColumns > 0, options.errorTerminalColumns);
    OpenStream(outPipe, options.terminal, 0);

    // A program that ends before it reads its input (a failure report) closes the
    // pipe under the write below: that must fail the write, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    pid_t child = ::fork();
    if (child < 0) ThrowSystemError("fork");
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);  // the program gets the disposition it would have
        if (options.ownProcessGroup) ::setpgid(0, 0);
        ::dup2(inPipe[0], 0);
        if (options.outputFile.empty()) {
            ::dup2(outPipe[1], 1);
        } else {
            int fd = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0) ::_exit(126);
            ::dup2(fd, 1);
        }
        ::dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        if (::chdir(options.workingFolder.c_str()) != 0) ::_exit(126);
        if (options.fileSizeLimit != 0) {
            // A write past the limit then fails like one on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        // A Windows program runs under the Wine loader.
        std::string loader = std::getenv("QUARROW_WINE") ? std::getenv("QUARROW_WINE") : "/usr/lib/wine/wine64";
        bool windows = program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
        if (windows) {
            argv.push_back(loader.data());
            ::setenv("WINEDEBUG", "-all", 0);  // Wine's own messages would go to standard error
        }
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    if (options.ownProcessGroup) ::setpgid(child, child);  // set before any signal, whichever runs first
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // Input is small; write it and close, so the final wait sees its end.
    std::size_t written = 0;
    while (written < options.input.size()) {
        ssize_t put = ::write(inPipe[1], options.input.data() + written, options.input.size() - written);
        if (put <= 0) break;
        written += static_cast<std::size_t>(put);
    }
    ::close(inPipe[1]);

    ProgramRun run;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    bool signalled = false;
    while (open > 0) {
        if (options.signalWhen && !signalled && options.signalWhen(child)) {
            ::kill(options.ownProcessGroup ? -child : child, options.signal);
            signalled = true;
        }
        if (::poll(fds, 2, options.signalWhen && !signalled ? 5 : -1) < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace quarrow::testing
