// Helpers that the programs share (not part of the stable core): how sizes, counts
// and entries are worded in every program's messages, so that vdk, the Python
// module and the web page say the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow {

// "1 entry", "2 entries".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);
// 999, 1.0K, 12K, 3.4M, ... (powers of 1024, as ls -h).
std::string HumanSize(std::uint64_t bytes);
// "#N name": how reports and notes name an entry.
std::string EntryLabel(std::uint32_t number, std::string_view name);
// "the table has 7 entries (#0 to #6)": what an entry number out of range is told.
std::string TableSpan(std::uint32_t count);
// "cannot open <what> <path>: <why, in the system's words>".
std::string CannotOpenMessage(std::string_view what, const std::string& path);
// ": Permission denied": the system's words for an error number (errno's
// numbering), to end a message with; empty for 0.
std::string SystemReasonText(int code);

}  // namespace quarrow
