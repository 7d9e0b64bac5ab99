// Counting bytes where another thread reads the count (the progress line of a
// command that works on several threads).
#pragma once

#include <atomic>
#include <cstdint>

#include "quarrow/byte_sink.h"

namespace quarrow::vdk {

// Passes bytes on to `inner` (or drops them when there is none) and adds their
// number to `count`.
class SharedCountSink : public ByteSink {
public:
    explicit SharedCountSink(std::atomic<std::uint64_t>& count, ByteSink* inner = nullptr)
        : count_(count), inner_(inner) {}

    void Write(const std::uint8_t* bytes, std::size_t n) override {
        if (inner_) inner_->Write(bytes, n);
        Add(n);
    }
    void WriteZeros(std::uint64_t n) override {
        if (inner_) inner_->WriteZeros(n);
        Add(n);
    }
    void Extend(std::uint64_t n) override {
        if (inner_) inner_->Extend(n);
        Add(n);
    }
    void CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n) override {
        if (inner_) inner_->CopyFrom(source, offset, n);
        Add(n);
    }

private:
    void Add(std::uint64_t n) { count_.fetch_add(n, std::memory_order_relaxed); }
    std::atomic<std::uint64_t>& count_;
    ByteSink* inner_;
};

}  // namespace quarrow::vdk
