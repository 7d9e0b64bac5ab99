// An entry's encoding while it waits for its turn to be written: in memory up to a
// few megabytes, then in a temporary file beside the archive, so that the entries
// encoded ahead cost little memory whatever their sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quarrow/byte_sink.h"

namespace quarrow {

class FileStream;

class SpillSink : public ByteSink {
public:
    // `spillPath` is created only when the bytes outgrow `inMemory`; failures name
    // the archive being written, `archivePath`. Room for `expected` bytes (at most
    // `inMemory`) is taken at once, so that the bytes are never moved as they grow.
    // `stopRequested` (when given) is asked at each write: once it says so, the
    // write raises PackStopped.
    SpillSink(std::string spillPath, std::string archivePath, std::size_t inMemory, std::size_t expected,
              std::function<bool()> stopRequested = {});
    // Removes the temporary file.
    ~SpillSink() override;
    SpillSink(const SpillSink&) = delete;
    SpillSink& operator=(const SpillSink&) = delete;

    // Raises EDiskFull "Disk full writing %s" when the disk is full, EPackError when
    // the temporary file cannot be created or written otherwise.
    void Write(const std::uint8_t* bytes, std::size_t n) override;
    std::uint64_t Size() const noexcept { return size_; }
    // Appends everything to `out` at its position; returns how many bytes went
    // (fewer where `out` could take no more).
    std::uint64_t CopyTo(FileStream& out) const;

private:
    [[noreturn]] void RaiseWriteError() const;

    std::string spillPath_;
    std::string archivePath_;
    std::size_t inMemory_;
    std::function<bool()> stopRequested_;
    std::vector<std::uint8_t> memory_;
    std::unique_ptr<FileStream> spilled_;
    std::uint64_t size_ = 0;
};

}  // namespace quarrow
