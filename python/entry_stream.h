// One entry's bytes as a stream that reads as it goes: a 512 MiB entry never sits
// in memory whole.
//
// An entry whose bytes lie in the archive as they are (a stored or Mac entry wholly
// inside it) is read where it lies, at any position. Any other of up to
// kWholeEntryBytes is decoded whole on the reader's own thread at its first read,
// and read from memory after that. A larger one is decoded by a thread of its own
// into a bounded queue that the reader empties; a seek ahead passes bytes over, a
// seek back starts the decoding again. Bytes are exactly those a full run writes,
// in any order of reads and seeks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "open_archive.h"

namespace quarrow::python {

class EntryStream {
public:
    // The largest entry decoded whole, in memory, without a thread of its own.
    static constexpr std::uint64_t kWholeEntryBytes = std::uint64_t{2} * 1024 * 1024;

    EntryStream(std::shared_ptr<OpenArchive> archive, const EntryInfo& info);
    // Stops the decoding thread: call without the GIL (a file object's read needs it).
    ~EntryStream();
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    // Up to n bytes from the position into `into`; 0 at the end. Without the GIL.
    // Raises what decoding raised, once the bytes before it are read.
    std::size_t ReadInto(char* into, std::size_t n);
    std::uint64_t Size() const { return size_; }
    std::uint64_t Tell() const { return position_; }
    // Any position; past the end reads nothing. Without the GIL.
    void Seek(std::uint64_t position);
    // Stops the decoding thread. Without the GIL.
    void Close();

    const OpenArchive& Owner() const { return *archive_; }

private:
    // Raised in the decoding thread once the stream no longer wants its bytes.
    struct Stopped {};
    class QueueSink;

    void Start();
    void Decode();
    std::size_t ReadWhole(char* into, std::size_t n);
    std::size_t TakeQueued(char* into, std::size_t n);

    std::shared_ptr<OpenArchive> archive_;
    EntryInfo info_;
    std::uint64_t size_;
    std::optional<std::uint64_t> bytesAt_;  // where the bytes lie as they are, if they do
    std::uint64_t position_ = 0;
    std::mutex using_;                  // one read or seek at a time
    std::optional<std::string> whole_;  // a small entry's bytes, once decoded

    // The decoding thread and its queue, guarded by queueLock_.
    std::thread decoder_;
    std::mutex queueLock_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t frontTaken_ = 0;   // bytes of queue_.front() already read
    std::uint64_t delivered_ = 0;  // stream position of the queue's first unread byte
    bool decoded_ = false;         // the thread has put its last byte
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace quarrow::python
