// The console: one buffered standard output written as raw bytes, the console
// I/O check, and the final wait on standard input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrow {

class Console {
public:
    // The process's standard input and output.
    static Console& Standard();

    // Appends bytes to the output buffer; they leave at the next flush.
    void Write(std::string_view bytes);
    // Writes the text and a CR LF line end, flushes, and runs the console I/O check.
    void WriteLine(std::string_view text = {});
    // Writes out the buffer and runs the console I/O check.
    void Flush();
    // True when standard output is a terminal, where every step must show at once.
    bool IsTerminal() const noexcept { return isTerminal_; }

    // The console I/O check: raises EInOutError for a recorded error code and clears it.
    void Check();

    // Takes and drops input up to and including a CR or LF (and one LF after a CR);
    // ends early at the end of input or at byte 0x1A. Records read errors.
    void WaitForLine();

    // Writes out what the buffer holds; false if that failed or an error is pending.
    bool Close() noexcept;

    // A console whose output is appended to `capture` instead (for tests).
    explicit Console(std::string& capture) : capture_(&capture) {}

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

private:
    Console();
    void Drain() noexcept;
    // Writes the buffer to the system's standard output, recording an error code.
    void WriteOut() noexcept;

    std::string buffer_;
    std::string* capture_ = nullptr;
    int recordedError_ = 0;
    bool isTerminal_ = false;
};

}  // namespace quarrow
