// vdk's output: data on standard output, notes and errors on standard error as
// "vdk: ...". Nothing is ever read from standard input.
#pragma once

#include <string>
#include <string_view>

namespace quarrow::vdk {

class Output {
public:
    explicit Output(bool quiet) : quiet_(quiet) {}

    // Data, buffered; written out by Flush and when the buffer fills.
    void Data(std::string_view bytes);
    void Flush();
    // "vdk: <text>" unless quiet.
    void Note(const std::string& text) const;
    // "vdk: <text>", always.
    void Error(const std::string& text) const;
    bool Quiet() const noexcept { return quiet_; }

    ~Output();

private:
    std::string buffer_;
    bool quiet_;
};

// Raised when standard output refuses its bytes (a closed pipe, a full disk).
struct OutputClosed {};

}  // namespace quarrow::vdk
