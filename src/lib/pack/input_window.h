// The encoder's view of an entry's bytes: all of them in memory, or a window of a
// file that moves along as the encoder goes, so that an entry of any size costs
// the window and no more. Positions are the entry's own (0 to Size()).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quarrow {

class FileStream;

namespace encoding {

// The bytes an InputWindow holds at one time, for a loop that keeps them in
// registers: valid until the window's next Hold.
struct HeldBytes {
    const std::uint8_t* data;  // position `base`
    std::size_t base;
    const std::uint8_t* At(std::size_t position) const noexcept { return data + (position - base); }
};

class InputWindow {
public:
    // Bytes that the caller keeps in memory: every position is always there.
    explicit InputWindow(std::span<const std::uint8_t> bytes) noexcept;
    // The first `size` bytes of the file, read `capacity` bytes at a time at most.
    // Raises EPackError when the file holds fewer (it changed while it was read).
    InputWindow(FileStream& file, std::uint64_t size, std::size_t capacity);
    ~InputWindow();
    InputWindow(const InputWindow&) = delete;
    InputWindow& operator=(const InputWindow&) = delete;

    std::size_t Size() const noexcept { return size_; }
    // The byte at a position held now.
    const std::uint8_t* At(std::size_t position) const noexcept { return data_ + (position - base_); }
    std::uint8_t operator[](std::size_t position) const noexcept { return data_[position - base_]; }

    HeldBytes Held() const noexcept { return {data_, base_}; }

    // Makes positions [from, until) readable (`until` clamped to Size()); `from`
    // never goes back. Cheap when they already are.
    void Hold(std::size_t from, std::size_t until) {
        if (until > size_) until = size_;
        if (until > held_) Slide(from, until);
    }

private:
    void Slide(std::size_t from, std::size_t until);

    FileStream* file_ = nullptr;
    std::size_t size_;
    std::size_t capacity_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    const std::uint8_t* data_;  // position base_
    std::size_t base_ = 0;
    std::size_t held_;  // positions below this one are readable
};

}  // namespace encoding
}  // namespace quarrow
