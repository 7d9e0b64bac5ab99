#include "platform/standard_streams.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quarrow {

void UseBinaryStandardOutput() noexcept {}

bool IsTerminal(StandardStream stream) noexcept { return ::isatty(static_cast<int>(stream)) == 1; }

bool WriteStandard(StandardStream stream, const void* bytes, std::size_t n) noexcept {
    const auto* at = static_cast<const char*>(bytes);
    while (n > 0) {
        ssize_t put = ::write(static_cast<int>(stream), at, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

int TerminalColumns(StandardStream stream) noexcept {
    winsize size{};
    if (::ioctl(static_cast<int>(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace quarrow
