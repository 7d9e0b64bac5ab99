// The progress line on standard error: entries and bytes done of the totals, the
// rate and the time left, redrawn at most ten times a second, cut to the
// terminal's width (a line that wrapped could not be redrawn in place) and cleared
// at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "quarrow/byte_sink.h"

namespace quarrow::vdk {

// --progress: "always", "never", or "auto" (when standard error is a terminal,
// and not under -q, which hides everything but failures).
bool ProgressWanted(const std::string& setting, bool quiet);

class ProgressLine {
public:
    // `entries` 0: bytes only.
    ProgressLine(bool enabled, std::uint64_t total, std::string what = "", std::uint64_t entries = 0);
    ~ProgressLine();

    void Advance(std::uint64_t bytes);
    // Brings the counts up to these totals so far (work done on other threads).
    void Reach(std::uint64_t bytes, std::uint64_t entries) {
        entriesDone_ = entries;
        if (bytes > done_) Advance(bytes - done_);
    }
    // Clears the line (for a note); the next advance draws it again.
    void Finish();

private:
    void Draw();

    bool enabled_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    std::uint64_t entries_;
    std::uint64_t entriesDone_ = 0;
    std::string what_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    std::size_t width_ = 0;
};

// Passes bytes on to another sink and counts them on a progress line.
class ProgressSink : public ByteSink {
public:
    ProgressSink(ByteSink& inner, ProgressLine& progress) : inner_(inner), progress_(progress) {}

    void Write(const std::uint8_t* bytes, std::size_t n) override {
        inner_.Write(bytes, n);
        progress_.Advance(n);
    }
    void WriteZeros(std::uint64_t n) override {
        inner_.WriteZeros(n);
        progress_.Advance(n);
    }
    void Extend(std::uint64_t n) override {
        inner_.Extend(n);
        progress_.Advance(n);
    }
    void CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n) override {
        inner_.CopyFrom(source, offset, n);
        progress_.Advance(n);
    }
    bool NeedsTheBytes() const override { return inner_.NeedsTheBytes(); }

private:
    ByteSink& inner_;
    ProgressLine& progress_;
};

}  // namespace quarrow::vdk
