// An entry reader for each thread that reads an archive. A reader reads any entry
// exactly, in any order (it brings up the state that carries between entries by
// itself), so each thread may take whichever entries come its way.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "quarrow/quarrow.h"

namespace quarrow::vdk {

class ThreadReaders {
public:
    explicit ThreadReaders(const Archive& archive) : archive_(archive) {}

    // The calling thread's reader, made on its first call.
    EntryReader& ForThisThread() {
        std::lock_guard<std::mutex> hold(lock_);
        std::unique_ptr<EntryReader>& reader = readers_[std::this_thread::get_id()];
        if (!reader) reader = std::make_unique<EntryReader>(archive_);
        return *reader;
    }

private:
    const Archive& archive_;
    std::mutex lock_;
    std::map<std::thread::id, std::unique_ptr<EntryReader>> readers_;
};

}  // namespace quarrow::vdk
