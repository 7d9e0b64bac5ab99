#include "quarrow/wording.h"

#include <cstdio>
#include <system_error>

#include "platform/file_stream.h"

namespace quarrow {

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    text.append(1, ' ').append(count == 1 ? one : many);
    return text;
}

// Shows one decimal below 10 and none from there on: 1536 gives "1.5K" and 20480 gives "20K".
// Rounding comes after the unit is chosen, so 1048575 shows as "1024K". The loop stops at T, the
// last letter in units.
std::string HumanSize(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes);
    const char* units = "KMGT";
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (value < 10) std::snprintf(text, sizeof text, "%.1f%c", value, units[unit]);
    else std::snprintf(text, sizeof text, "%.0f%c", value, units[unit]);
    return text;
}

std::string EntryLabel(std::uint32_t number, std::string_view name) {
    std::string label(1, '#');
    label.append(std::to_string(number)).append(1, ' ').append(name);
    return label;
}

std::string TableSpan(std::uint32_t count) {
    // An empty table gets no span, since count - 1 would wrap.
    return "the table has " + Counted(count, "entry", "entries") +
           (count == 0 ? "" : " (#0 to #" + std::to_string(count - 1) + ")");
}

std::string CannotOpenMessage(std::string_view what, const std::string& path) {
    const std::string why = FileStream::WhyNotReadable(path);
    std::string text = "cannot open ";
    text.append(what).append(1, ' ').append(path);
    if (!why.empty()) text.append(": ").append(why);
    return text;
}

std::string SystemReasonText(int code) {
    if (code == 0) return {};
    return ": " + std::error_code(code, std::generic_category()).message();
}

}  // namespace quarrow
