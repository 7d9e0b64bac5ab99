#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "quarrow/failure.h"

namespace quarrow {
namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kInputNotOpen = 104;

// The console's error codes where one fits the system's error, else the error itself.
int ConsoleErrorCode(int error) {
    switch (error) {
    case ENOENT: return 2;
    case EACCES:
    case EPERM: return 5;
    case EMFILE:
    case ENFILE: return 4;
    case ENOSPC: return 101;
    default: return error;
    }
}

}  // namespace

Console::Console() : isTerminal_(::isatty(kStandardOutput) == 1) { buffer_.reserve(std::size_t{64} * 1024); }

void Console::WriteOut() noexcept {
    std::size_t done = 0;
    while (done < buffer_.size() && recordedError_ == 0) {
        ssize_t put = ::write(kStandardOutput, buffer_.data() + done, buffer_.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) recordedError_ = ConsoleErrorCode(errno);
        else if (put == 0) recordedError_ = ConsoleErrorCode(EIO);
        else done += static_cast<std::size_t>(put);
    }
}

void Console::WaitForLine() {
    // A byte that ends the wait without belonging to it goes back where the input
    // can be repositioned (a file); a pipe cannot give it back.
    auto unread = [] { ::lseek(kStandardInput, -1, SEEK_CUR); };
    bool afterCr = false;
    for (;;) {
        char c;
        ssize_t got = ::read(kStandardInput, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (errno == EPIPE) return;
            recordedError_ = errno == EBADF ? kInputNotOpen : ConsoleErrorCode(errno);
            return;
        }
        if (got == 0) return;
        if (afterCr) {
            if (c != '\n') unread();
            return;
        }
        if (c == 0x1A) {
            unread();
            return;
        }
        // A POSIX terminal's Enter sends LF alone, so LF ends the wait too.
        if (c == '\n') return;
        afterCr = c == '\r';
    }
}

}  // namespace quarrow
