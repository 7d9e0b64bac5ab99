/*
 * Serves reads of one archive entry by one of three routes, chosen in ReadInto: straight from the
 * archive, from a copy decoded whole, or from a queue that a decoding thread fills. On the queue
 * route Decode pushes chunks through QueueSink and TakeQueued removes them, both under queueLock_
 * and woken through changed_. The using_ mutex keeps reads and seeks apart, so position_ moves for
 * one caller at a time. Close ends the thread and clears the queue's state, after which the next
 * read may start decoding from the first byte.
 */
#include "entry_stream.h"

#include <algorithm>
#include <cstring>

#include <pybind11/pybind11.h>

#include "fixed_sink.h"

namespace quarrow::python {
namespace {

constexpr std::size_t kChunkBytes = 64 * std::size_t{1024};
// What the decoder may run ahead of the reader: the stream's memory is this, a
// chunk and the reader's buffers, whatever the entry's size.
constexpr std::size_t kQueueBytes = 1024 * std::size_t{1024};

}  // namespace

// Hands decoded bytes to the queue in chunks, waiting while it is full.
class EntryStream::QueueSink : public ByteSink {
public:
    explicit QueueSink(EntryStream& stream) : stream_(stream) { chunk_.reserve(kChunkBytes); }

    // On entry chunk_ is always below kChunkBytes, since a full one is flushed at once; so each
    // pass takes at least one byte.
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        while (n > 0) {
            const std::size_t take = std::min(kChunkBytes - chunk_.size(), n);
            chunk_.append(reinterpret_cast<const char*>(bytes), take);
            bytes += take;
            n -= take;
            if (chunk_.size() == kChunkBytes) Flush();
        }
    }
    // A damaged entry may claim gigabytes of zeros: they go a chunk at a time too.
    void WriteZeros(std::uint64_t n) override {
        while (n > 0) {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes - chunk_.size(), n));
            chunk_.append(take, '\0');
            n -= take;
            if (chunk_.size() == kChunkBytes) Flush();
        }
    }

    // Also called by Decode for the last, partly filled chunk. The limit is tested before the
    // chunk is added: with 15 full chunks queued (983040 bytes) a 16th still goes in, and the next
    // waits.
    void Flush() {
        if (chunk_.empty()) return;
        std::unique_lock<std::mutex> hold(stream_.queueLock_);
        stream_.changed_.wait(hold, [&] { return stream_.stop_ || stream_.queuedBytes_ < kQueueBytes; });
        // Unwinds out of the reader's Read, which is how a decoder in mid-entry is ended; Decode
        // catches it and records no failure.
        if (stream_.stop_) throw Stopped{};
        stream_.queuedBytes_ += chunk_.size();
        stream_.queue_.push_back(std::move(chunk_));
        chunk_ = std::string();
        chunk_.reserve(kChunkBytes);
        stream_.changed_.notify_all();
    }

private:
    EntryStream& stream_;
    std::string chunk_;
};

// archive_ is declared before bytesAt_ and so is set first; the moved-from parameter must not be
// used here.
EntryStream::EntryStream(std::shared_ptr<OpenArchive> archive, const EntryInfo& info)
    : archive_(std::move(archive)), info_(info), size_(info.Size), bytesAt_(archive_->Archive().BytesAt(info)) {}

EntryStream::~EntryStream() {
    try {
        // Joining with the GIL held would deadlock if the decoder were itself waiting for it.
        if (PyGILState_Check()) {
            pybind11::gil_scoped_release unlocked;
            Close();
        } else {
            Close();
        }
    } catch (...) {
        // A thread that cannot be joined cannot be helped here; the stream was closed before.
    }
}

void EntryStream::Close() {
    whole_.reset();
    if (!decoder_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        // Set under the lock so that a decoder about to wait in Flush cannot miss it.
        stop_ = true;
    }
    changed_.notify_all();
    decoder_.join();
    // The thread has ended, so no lock is needed. Everything goes back to its initial value, stop_
    // included, or the next decoder would quit at its first Flush.
    queue_.clear();
    queuedBytes_ = 0;
    frontTaken_ = 0;
    delivered_ = 0;
    decoded_ = false;
    stop_ = false;
    failure_ = nullptr;
}

void EntryStream::Start() {
    decoder_ = std::thread([this] { Decode(); });
}

void EntryStream::Decode() {
    try {
        ReaderPool::Borrowed reader = archive_->Reader();
        QueueSink sink(*this);
        reader->Read(info_.Number, sink);
        sink.Flush();
    } catch (const Stopped&) {
    } catch (...) {
        std::lock_guard<std::mutex> hold(queueLock_);
        failure_ = std::current_exception();
    }
    // Reached after success, failure and stop alike; without it a reader waiting on an empty queue
    // would never wake.
    std::lock_guard<std::mutex> hold(queueLock_);
    decoded_ = true;
    changed_.notify_all();
}

void EntryStream::Seek(std::uint64_t position) {
    std::lock_guard<std::mutex> hold(using_);
    position_ = position;
}

std::size_t EntryStream::ReadInto(char* into, std::size_t n) {
    std::lock_guard<std::mutex> hold(using_);
    // Also keeps the subtraction below from wrapping after a seek past the end.
    if (position_ >= size_) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - position_));
    if (bytesAt_) {
        const std::size_t got = archive_->Archive().Source().ReadAt(*bytesAt_ + position_, into, n);
        position_ += got;
        return got;
    }
    if (size_ <= kWholeEntryBytes) return ReadWhole(into, n);
    if (decoder_.joinable() && position_ < delivered_) Close();  // back: decode again from the start
    if (!decoder_.joinable()) Start();
    return TakeQueued(into, n);
}

std::size_t EntryStream::ReadWhole(char* into, std::size_t n) {
    if (!whole_) {
        std::string bytes;
        OrOutOfMemory([&] { bytes.resize(static_cast<std::size_t>(size_)); });
        FixedSink sink(bytes.data(), bytes.size());
        ReaderPool::Borrowed reader = archive_->Reader();
        reader->Read(info_.Number, sink);  // a failure leaves nothing kept: the next read tries again
        bytes.resize(sink.Used());
        whole_ = std::move(bytes);
    }
    if (position_ >= whole_->size()) return 0;
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(n, whole_->size() - position_));
    std::copy_n(whole_->data() + position_, take, into);
    position_ += take;
    return take;
}

std::size_t EntryStream::TakeQueued(char* into, std::size_t n) {
    std::unique_lock<std::mutex> hold(queueLock_);
    std::size_t copied = 0;
    while (copied < n) {
        changed_.wait(hold, [&] { return !queue_.empty() || decoded_; });
        // Empty here means the decoder has finished, so a failure surfaces only after the queued
        // chunks are used up.
        if (queue_.empty()) {
            if (failure_) std::rethrow_exception(failure_);
            break;
        }
        const std::string& front = queue_.front();
        const std::size_t available = front.size() - frontTaken_;
        // A seek to 100000 on a fresh stream drops the first 65536-byte chunk, then 34464 bytes of
        // the second, and copies from there.
        if (delivered_ < position_) {
            // Passed over on the way to the position.
            const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(available, position_ - delivered_));
            frontTaken_ += skip;
            delivered_ += skip;
        } else {
            const std::size_t take = std::min(available, n - copied);
            std::memcpy(into + copied, front.data() + frontTaken_, take);
            frontTaken_ += take;
            delivered_ += take;
            copied += take;
            position_ += take;
        }
        // Room is given back by whole chunks, which may wake a decoder waiting in Flush.
        if (frontTaken_ == front.size()) {
            queuedBytes_ -= front.size();
            queue_.pop_front();
            frontTaken_ = 0;
            changed_.notify_all();
        }
    }
    return copied;
}

}  // namespace quarrow::python
