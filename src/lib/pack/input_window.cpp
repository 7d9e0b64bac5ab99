/*
 * Keeps the part of an entry that the encoder needs readable, over either memory or a file. Hold
 * calls Slide when positions past the held ones are wanted; Slide moves the kept bytes to the
 * front and refills behind them.
 */
#include "pack/input_window.h"

#include <algorithm>
#include <cstring>

#include "io/unfilled_bytes.h"
#include "platform/file_stream.h"
#include "quarrow/failure.h"

namespace quarrow::encoding {

InputWindow::InputWindow(std::span<const std::uint8_t> bytes) noexcept
    : size_(bytes.size()), data_(bytes.data()), held_(bytes.size()) {}

namespace {

// Left unfilled: reading fills it.
std::unique_ptr<std::uint8_t[]> Unfilled(std::size_t bytes) {
    // An empty entry still gets a one-byte buffer.
    return OrOutOfMemory([&] { return UnfilledBytes(std::max<std::size_t>(bytes, 1)); });
}

}  // namespace

InputWindow::InputWindow(FileStream& file, std::uint64_t size, std::size_t capacity)
    : file_(&file), size_(static_cast<std::size_t>(size)), capacity_(std::min<std::size_t>(capacity, size_)),
      buffer_(Unfilled(capacity_)), data_(buffer_.get()), held_(0) {}

InputWindow::~InputWindow() = default;

void InputWindow::Slide(std::size_t from, std::size_t until) {
    if (!file_) return;  // everything is in memory
    // Keep what is still wanted at the front, then fill the rest from the file.
    const std::size_t start = std::clamp(from, base_, held_);
    // With 100 bytes of capacity and positions 0 to 99 held, Slide(70, 150) keeps 30 bytes, moves
    // the base to 70 and reads up to 70 more.
    const std::size_t kept = held_ - start;
    if (start > base_ && kept > 0) std::memmove(buffer_.get(), buffer_.get() + (start - base_), kept);
    base_ = start;
    if (until - base_ > capacity_) Raise<EPackError>("the encoder's window is too small for " + file_->Path());
    // Fills all the free room, not just up to `until`, so that following Holds seldom read.
    const std::size_t want = std::min(capacity_ - kept, size_ - held_);
    const std::size_t got = file_->ReadAt(held_, buffer_.get() + kept, want);
    if (got != want) Raise<EPackError>(file_->Path() + " changed while it was packed");
    held_ += got;
}

}  // namespace quarrow::encoding
