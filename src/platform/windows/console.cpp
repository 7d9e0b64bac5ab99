#include "platform/console.h"

#include <windows.h>

#include "quarrow/failure.h"

namespace quarrow {
namespace {

constexpr int kInputNotOpen = 104;
constexpr int kDiskFull = 101;

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

Console::Console() {
    DWORD mode = 0;
    isTerminal_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    buffer_.reserve(64 * 1024);
}

// The bytes go out as they are: no text mode, so CR LF is never doubled.
void Console::WriteOut() noexcept {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t done = 0;
    while (done < buffer_.size() && recordedError_ == 0) {
        DWORD put = 0;
        if (!Usable(output)) recordedError_ = ERROR_INVALID_HANDLE;
        else if (!WriteFile(output, buffer_.data() + done, static_cast<DWORD>(buffer_.size() - done), &put, nullptr))
            recordedError_ = static_cast<int>(GetLastError());
        else if (put == 0) recordedError_ = kDiskFull;
        else done += put;
    }
}

// Ends at CR (with the LF after it); an LF alone does not end the wait. A console
// delivers Enter as CR LF, so Enter ends it there too.
void Console::WaitForLine() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!Usable(input)) {
        recordedError_ = kInputNotOpen;
        return;
    }
    bool afterCr = false;
    for (;;) {
        char c;
        DWORD got = 0;
        if (!ReadFile(input, &c, 1, &got, nullptr)) {
            DWORD code = GetLastError();
            if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) recordedError_ = static_cast<int>(code);
            return;
        }
        if (got == 0) return;
        if (afterCr) {
            // A byte other than LF belongs to what follows; a file can give it back.
            if (c != '\n') SetFilePointer(input, -1, nullptr, FILE_CURRENT);
            return;
        }
        if (c == 0x1A) {
            SetFilePointer(input, -1, nullptr, FILE_CURRENT);
            return;
        }
        afterCr = c == '\r';
    }
}

}  // namespace quarrow
