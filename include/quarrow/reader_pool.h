// Entry readers for any number of threads: one pool per open archive. A thread
// borrows a reader for as long as it reads and gives it back when the borrow ends,
// also when a read raised (a reader stays sound after a failed read, see
// entry_reader.h), so that a reader's memory of what came before is kept for the
// next borrower. The pool holds as many readers as were ever borrowed at once.
#pragma once

#include <memory>
#include <mutex>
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
                std::unique_ptr<EntryReader> reader = std::move(idle_.back());
                idle_.pop_back();
                return Borrowed(*this, std::move(reader));
            }
        }
        return Borrowed(*this, std::make_unique<EntryReader>(archive_));
    }

private:
    void GiveBack(std::unique_ptr<EntryReader> reader) noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        try {
            idle_.push_back(std::move(reader));
        } catch (...) {  // NOLINT(bugprone-empty-catch): no memory to keep it: it goes
        }
    }

    const Archive& archive_;
    std::mutex lock_;
    std::vector<std::unique_ptr<EntryReader>> idle_;
};

}  // namespace quarrow
