// Entry readers for any number of threads: one pool per open archive. A thread
// borrows a reader for as long as it reads and gives it back when the borrow ends,
// also when a read raised (a reader stays sound after a failed read, see
// entry_reader.h), so that a reader's memory of what came before is kept for the
// next borrower. A thread gets back the reader it had last where that one is idle:
// its buffers are still in that core's cache. The pool holds as many readers as
// were ever borrowed at once.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "quarrow/archive.h"
#include "quarrow/entry_reader.h"

namespace quarrow {

class ReaderPool {
public:
    explicit ReaderPool(const Archive& archive) : archive_(archive) {}
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    class Borrowed {
    public:
        Borrowed(Borrowed&& other) noexcept : pool_(other.pool_), reader_(std::move(other.reader_)) {}
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        Borrowed& operator=(Borrowed&&) = delete;
        ~Borrowed() {
            if (reader_) pool_.GiveBack(std::move(reader_));
        }
        EntryReader& operator*() const noexcept { return *reader_; }
        EntryReader* operator->() const noexcept { return reader_.get(); }

    private:
        friend class ReaderPool;
        Borrowed(ReaderPool& pool, std::unique_ptr<EntryReader> reader) : pool_(pool), reader_(std::move(reader)) {}
        ReaderPool& pool_;
        std::unique_ptr<EntryReader> reader_;
    };

    // A reader for the calling thread alone until the borrow ends. Safe to call from
    // several threads at once.
    Borrowed Borrow() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!idle_.empty()) {
                const std::thread::id self = std::this_thread::get_id();
                auto mine = idle_.end() - 1;
                for (auto it = idle_.begin(); it != idle_.end(); ++it)
                    if (it->first == self) mine = it;
                std::unique_ptr<EntryReader> reader = std::move(mine->second);
                idle_.erase(mine);
                return Borrowed(*this, std::move(reader));
            }
        }
        return Borrowed(*this, std::make_unique<EntryReader>(archive_));
    }

private:
    void GiveBack(std::unique_ptr<EntryReader> reader) noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        try {
            idle_.emplace_back(std::this_thread::get_id(), std::move(reader));
        } catch (...) {  // NOLINT(bugprone-empty-catch): no memory to keep it: it goes
        }
    }

    const Archive& archive_;
    std::mutex lock_;
    // Each idle reader with the thread that gave it back (a few: one a thread at most).
    std::vector<std::pair<std::thread::id, std::unique_ptr<EntryReader>>> idle_;
};

}  // namespace quarrow
