#include "platform/standard_streams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string_view>
#include <windows.h>

namespace quarrow {
namespace {

HANDLE Handle(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

// The bytes go out through the handle as they are; the run-time's text mode is
// turned off too, for anything that writes through it.
void UseBinaryStandardOutput() noexcept { _setmode(_fileno(stdout), _O_BINARY); }

bool IsTerminal(StandardStream stream) noexcept {
    DWORD mode = 0;
    return GetConsoleMode(Handle(stream), &mode) != 0;
}

bool WriteStandard(StandardStream stream, const void* bytes, std::size_t n) noexcept {
    HANDLE handle = Handle(stream);
    const auto* at = static_cast<const char*>(bytes);
    while (n > 0) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(n < (1u << 30) ? n : (1u << 30));
        if (!WriteFile(handle, at, want, &put, nullptr) || put == 0) return false;
        at += put;
        n -= put;
    }
    return true;
}

int TerminalColumns(StandardStream stream) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(Handle(stream), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool ReadStandardInputText(std::string& text) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[65536];
    DWORD got = 0;
    for (;;) {
        if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE;  // the writer is gone: the end
        if (got == 0) return true;
        const std::string_view piece(buffer, got);
        text.append(piece);
        if (piece.find('\0') != std::string_view::npos) return true;
    }
}

}  // namespace quarrow
