/*
 * Keeps one line on standard error up to date by writing over it. Advance counts bytes and calls
 * Draw when 100 ms have passed since the last drawing; Finish blanks the line, and the destructor
 * calls it too. width_ links them: it is the length now on screen, 0 when there is none. Nothing
 * is locked, so calls must not overlap.
 */
#include "progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/standard_streams.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);

// Rounds before splitting, so 3599.6 gives "1:00:00" and not "59:60"; 75 gives "1:15".
std::string Clock(double seconds) {
    // A rate that has barely started can promise more time than a long long holds.
    const long long total = std::llround(std::min(seconds, 1e12));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

// Bytes with a binary unit, three figures at most: "512 B", "1.5 KiB", "302 MiB".
std::string WithUnit(std::uint64_t bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Moves on at 1000, not 1024, to avoid a fourth digit: 1000 bytes show as "1.0 KiB".
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0 || value >= 10) std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
    else std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

}  // namespace

bool ProgressWanted(const std::string& setting, bool quiet) {
    // -q does not silence "always".
    return setting == "always" || (setting == "auto" && !quiet && IsTerminal(StandardStream::Error));
}

// drawn_ starts at start_, so work that ends within 100 ms draws nothing.
ProgressLine::ProgressLine(bool enabled, std::uint64_t total, std::string what, std::uint64_t entries)
    : enabled_(enabled), total_(total), entries_(entries), what_(std::move(what)),
      start_(std::chrono::steady_clock::now()), drawn_(start_) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Advance(std::uint64_t bytes) {
    done_ += bytes;
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - drawn_ < kRedraw) return;
    drawn_ = now;
    Draw();
}

void ProgressLine::Draw() {
    double seconds = std::chrono::duration<double>(drawn_ - start_).count();
    // The average since the start, not the current speed.
    double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    std::string line = what_;
    if (entries_ > 0) line += std::to_string(entriesDone_) + " of " + Counted(entries_, "entry", "entries") + ", ";
    line += WithUnit(done_) + " of " + WithUnit(total_);
    if (rate > 0) {
        line += ", " + WithUnit(static_cast<std::uint64_t>(rate)) + "/s";
        // The test keeps the unsigned subtraction from wrapping once done_ passes the total. With
        // 90 MiB to go at 3 MiB/s it shows "0:30 left".
        if (total_ > done_) line += ", " + Clock(static_cast<double>(total_ - done_) / rate) + " left";
    }
    // One column short of the width: a line that fills it wraps on some terminals.
    const int columns = TerminalColumns(StandardStream::Error);
    if (columns > 1 && line.size() >= static_cast<std::size_t>(columns))
        line.resize(static_cast<std::size_t>(columns - 1));
    std::string text(1, '\r');
    text += line;
    // Spaces cover the rest of a longer earlier line: 40 columns, then 35, takes five.
    if (line.size() < width_) text += std::string(width_ - line.size(), ' ');
    width_ = line.size();
    WriteStandard(StandardStream::Error, text);
}

void ProgressLine::Finish() {
    // Makes a second call harmless.
    if (!enabled_ || width_ == 0) return;
    std::string blank(width_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    WriteStandard(StandardStream::Error, blank);
    width_ = 0;
}

}  // namespace quarrow::vdk
