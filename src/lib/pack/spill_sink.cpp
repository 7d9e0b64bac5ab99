/*
 * Gathers bytes in memory_ until a write would take it past inMemory_, then moves them to a
 * temporary file that takes all later writes as well. Whether spilled_ is set tells Write, CopyTo
 * and the destructor which place holds the bytes, and the switch is never undone.
 */
#include "pack/spill_sink.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_stream.h"
#include "quarrow/failure.h"
#include "quarrow/pack.h"
#include "quarrow/wording.h"

namespace quarrow {

SpillSink::SpillSink(std::string spillPath, std::string archivePath, std::size_t inMemory, std::size_t expected,
                     std::function<bool()> stopRequested)
    : spillPath_(std::move(spillPath)), archivePath_(std::move(archivePath)), inMemory_(inMemory),
      stopRequested_(std::move(stopRequested)) {
    OrOutOfMemory([&] { memory_.reserve(std::min(inMemory, expected)); });
}

SpillSink::~SpillSink() {
    // With no stream made, a file that happens to stand at spillPath_ is left alone.
    if (!spilled_) return;
    // The stream goes first, since some systems refuse to remove an open file.
    spilled_.reset();
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(spillPath_), ignored);
}

void SpillSink::Write(const std::uint8_t* bytes, std::size_t n) {
    if (stopRequested_ && stopRequested_()) Raise<PackStopped>(archivePath_);
    // With inMemory_ 100 and 80 bytes held, 20 more stay in memory and 21 spill.
    if (!spilled_ && memory_.size() + n > inMemory_) {
        try {
            spilled_ = FileStream::Create(spillPath_);
        } catch (const EFCreateError& failure) {
            RaiseSystem<EPackError>(failure.SystemCode(), archivePath_,
                                    "cannot write " + archivePath_ + ": cannot create the temporary file " +
                                        spillPath_ + SystemReasonText(failure.SystemCode()));
        }
        if (spilled_->Write(memory_.data(), memory_.size()) != memory_.size()) RaiseWriteError();
        memory_ = {};
    }
    if (spilled_) {
        if (spilled_->Write(bytes, n) != n) RaiseWriteError();
    } else {
        OrOutOfMemory([&] { memory_.insert(memory_.end(), bytes, bytes + n); });
    }
    size_ += n;
}

// Reads the cause from spilled_, so it may be called only once that is set.
void SpillSink::RaiseWriteError() const {
    const int code = spilled_->FailureCode();
    if (spilled_->OutOfSpace()) RaiseSystem<EDiskFull>(code, archivePath_, "Disk full writing " + archivePath_);
    RaiseSystem<EPackError>(
        code, archivePath_,
        "cannot write " + archivePath_ + ": cannot write the temporary file " + spillPath_ + SystemReasonText(code));
}

std::uint64_t SpillSink::CopyTo(FileStream& out) const {
    if (!spilled_) return out.Write(memory_.data(), memory_.size());
    std::uint64_t done = 0;
    while (done < size_) {
        const std::uint64_t copied = spilled_->CopyRangeTo(out, done, size_ - done);
        // A round that copies nothing ends the loop, which would otherwise never finish on a full
        // `out`.
        if (copied == 0) break;
        done += copied;
    }
    return done;
}

}  // namespace quarrow
