// Standard output and standard error as a command-line tool uses them: raw bytes,
// and whether each is a terminal; and standard input read whole, for a list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrow {

enum class StandardStream { Output = 1, Error = 2 };

// Puts standard output into binary mode where the system has a text mode.
void UseBinaryStandardOutput() noexcept;
bool IsTerminal(StandardStream stream) noexcept;
// Writes all bytes; false if the stream refused them (a closed pipe, a full disk).
bool WriteStandard(StandardStream stream, const void* bytes, std::size_t n) noexcept;
inline bool WriteStandard(StandardStream stream, std::string_view text) noexcept {
    return WriteStandard(stream, text.data(), text.size());
}
// The terminal's width in columns, or 0 when it is not a terminal.
int TerminalColumns(StandardStream stream) noexcept;
// Standard input to its end, or to its first NUL, where a text ends. False when
// it cannot be read.
bool ReadStandardInputText(std::string& text);

}  // namespace quarrow
