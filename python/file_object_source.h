// An archive read from a Python file object (anything with seek, tell and read
// or readinto), so that an archive in memory (io.BytesIO) or behind another
// layer opens like a file.
//
// Reads come from threads that do not hold the GIL: each takes it for the seek and
// the read, one at a time. A read that raises or delivers less than the file
// holds cannot be a failure here (a source never raises): it is remembered, and
// whoever asked the library for the read raises it afterwards (RaiseIfFailed).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <pybind11/pybind11.h>

#include "quarrow/archive_source.h"

namespace quarrow::python {

class FileObjectSource : public ArchiveSource {
public:
    // Called with the GIL held. Raises TypeError for an object that is not a
    // readable, seekable binary file (a text-mode file says so).
    explicit FileObjectSource(pybind11::object file);
    ~FileObjectSource() override;

    std::uint64_t Size() const noexcept override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept override;

    // True once a read failed (and RaiseIfFailed has not raised it yet).
    bool Failed() const;
    // Raises the first read failure since the last call: the file object's own
    // exception as it raised it, or OSError for a short read. GIL held.
    void RaiseIfFailed() const;

private:
    std::size_t ReadHoldingTheGil(std::uint64_t offset, void* destination, std::size_t n) const;
    // The GIL is held for `raised`, the file object's own exception (or none).
    void Remember(std::string failure, pybind11::object raised = {}) const;

    pybind11::object file_;
    std::uint64_t size_ = 0;
    mutable std::mutex reading_;      // one seek and read at a time
    mutable std::mutex failureLock_;  // never held while the GIL is waited for
    mutable std::string failure_;
    mutable pybind11::object raised_;  // touched with the GIL held only
};

}  // namespace quarrow::python
