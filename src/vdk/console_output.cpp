/*
 * Buffers data up to 64 KiB on its way to standard output and sends prefixed messages straight to
 * standard error. Flush alone reports a refused write, as OutputClosed, so a command must call it
 * before it returns.
 */
#include "console_output.h"

#include "platform/standard_streams.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

constexpr std::size_t kBufferLimit = std::size_t{64} * 1024;

}  // namespace

void Output::Data(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferLimit) Flush();
}

void Output::Flush() {
    if (buffer_.empty()) return;
    bool written = WriteStandard(StandardStream::Output, buffer_);
    // Cleared before the throw, so the destructor does not try the refused bytes again.
    buffer_.clear();
    if (!written) throw OutputClosed{};
}

void Output::Note(const std::string& text) const {
    if (!quiet_) Error(text);
}

// Notes quote names and name list lines: their controls never reach the terminal.
void Output::Error(const std::string& text) const {
    WriteStandard(StandardStream::Error, "vdk: " + EscapeControls(text) + "\n");
}

Output::~Output() {
    // The result is ignored because a destructor must not throw, least of all during unwinding.
    if (!buffer_.empty()) WriteStandard(StandardStream::Output, buffer_);
}

}  // namespace quarrow::vdk
