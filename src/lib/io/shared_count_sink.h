// Counting the bytes that pass, where another thread reads the count (a progress
// display of work done on several threads).
#pragma once

#include <atomic>
#include <cstdint>

#include "quarrow/byte_sink.h"

namespace quarrow {

// Passes bytes on to `inner` (or drops them where there is none) and adds their
// number to `count` (where there is one).
class SharedCountSink : public ByteSink {
public:
    SharedCountSink(std::atomic<std::uint64_t>* count, ByteSink* inner) : count_(count), inner_(inner) {}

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
    bool NeedsTheBytes() const override { return inner_ && inner_->NeedsTheBytes(); }

private:
    void Add(std::uint64_t n) {
        if (count_) count_->fetch_add(n, std::memory_order_relaxed);
    }
    std::atomic<std::uint64_t>* count_;
    ByteSink* inner_;
};

}  // namespace quarrow
