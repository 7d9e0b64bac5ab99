// The console's buffering and the console I/O check; the system's own writes and
// reads are in the platform folders.
#include "platform/console.h"

#include "quarrow/failure.h"

namespace quarrow {
namespace {

constexpr std::size_t kBufferLimit = std::size_t{64} * 1024;

}  // namespace

Console& Console::Standard() {
    static Console console;
    return console;
}

void Console::Write(std::string_view bytes) {
    if (recordedError_ != 0) return;  // output is skipped while an error waits for the check
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferLimit) Drain();
}

void Console::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
    Flush();
}

void Console::Flush() {
    Drain();
    Check();
}

void Console::Check() {
    if (recordedError_ == 0) return;
    int code = recordedError_;
    recordedError_ = 0;
    Raise<EInOutError>(code);
}

void Console::Drain() noexcept {
    if (capture_ != nullptr) capture_->append(buffer_);
    else WriteOut();
    buffer_.clear();
}

bool Console::Close() noexcept {
    Drain();
    bool clean = recordedError_ == 0;
    recordedError_ = 0;
    return clean;
}

}  // namespace quarrow
