/*
 * Reads and writes the standard descriptors directly, without a buffer kept between calls. The
 * StandardStream values are the descriptor numbers, so a cast is enough. Both loops repeat a call
 * that a signal interrupted before it moved any bytes.
 */
#include "platform/standard_streams.h"

#include <cerrno>
#include <string_view>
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
        // A pipe may take only part of the bytes; the next pass sends the rest.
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

bool ReadStandardInputText(std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        const std::string_view piece(buffer, static_cast<std::size_t>(got));
        text.append(piece);
        // Bytes after the NUL in the same piece stay in the text.
        if (piece.find('\0') != std::string_view::npos) return true;
    }
}

}  // namespace quarrow
