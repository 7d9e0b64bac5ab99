// Work on several threads whose results are used one by one, in order: packing
// encodes entries side by side and writes them in table order, extraction writes
// files side by side and reports them in table order.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quarrow {

// Calls work(i) for every i in [0, count) on `threads` threads, and use(i, result)
// on the calling thread for i = 0, 1, 2, ... in turn. At most `ahead` results are
// in progress or waiting beside the one in use, so memory stays bounded whatever
// the count. An exception from work(i) is raised here when i's turn comes, after
// every earlier result was used, exactly as on one thread; an exception from use()
// ends the run (work in progress finishes first). While it waits for a result the
// calling thread calls waiting() about ten times a second (to show progress, say).
// With one thread everything runs on the calling thread.
template <class Result, class Work, class Use, class Waiting>
void InOrder(std::size_t count, unsigned threads, std::size_t ahead, Work&& work, Use&& use, Waiting&& waiting) {
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result result = work(i);
            use(i, result);
        }
        return;
    }
    ahead = std::max<std::size_t>(ahead, 1);
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done = false;
    };
    std::vector<Slot> slots(ahead);
    std::mutex lock;
    // Two conditions, so that each wake-up is one that someone waits for.
    std::condition_variable resultDone;  // the calling thread waits for the result in turn
    std::condition_variable roomAhead;   // workers wait for the window to move on
    std::size_t next = 0;                // the next index a worker takes
    std::size_t turn = 0;                // the next index to be used
    std::size_t blocked = 0;             // workers waiting for room
    bool stop = false;

    auto worker = [&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            // The other threads move `turn` and `stop` under the lock while this one waits.
            while (!stop && next < count && next >= turn + ahead) {  // NOLINT(bugprone-infinite-loop)
                ++blocked;
                roomAhead.wait(hold);
                --blocked;
            }
            if (stop || next >= count) return;
            const std::size_t i = next++;
            hold.unlock();
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(work(i));
            } catch (...) {
                failure = std::current_exception();
            }
            hold.lock();
            Slot& slot = slots[i % ahead];
            slot.result = std::move(result);
            slot.failure = failure;
            slot.done = true;
            if (i == turn) resultDone.notify_one();
        }
    };

    std::vector<std::thread> workers;
    // Whatever ends the run, no worker outlives it.
    struct Joiner {
        std::vector<std::thread>& workers;
        std::mutex& lock;
        std::condition_variable& roomAhead;
        bool& stop;
        ~Joiner() {
            {
                std::lock_guard<std::mutex> hold(lock);
                stop = true;
            }
            roomAhead.notify_all();
            for (std::thread& t : workers) t.join();
        }
    } joiner{workers, lock, roomAhead, stop};
    for (unsigned t = 0; t < threads && t < count; ++t) workers.emplace_back(worker);

    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Result> result;
        {
            std::unique_lock<std::mutex> hold(lock);
            Slot& slot = slots[i % ahead];
            while (!resultDone.wait_for(hold, std::chrono::milliseconds(100), [&] { return slot.done; })) {
                hold.unlock();
                waiting();
                hold.lock();
            }
            if (slot.failure) std::rethrow_exception(slot.failure);
            result = std::move(slot.result);
            slot = Slot{};
            ++turn;
            if (blocked > 0) roomAhead.notify_one();
        }
        use(i, result.value());  // engaged: a work that threw was rethrown above
    }
}

template <class Result, class Work, class Use>
void InOrder(std::size_t count, unsigned threads, std::size_t ahead, Work&& work, Use&& use) {
    InOrder<Result>(count, threads, ahead, std::forward<Work>(work), std::forward<Use>(use), [] {});
}

// Where each run of items starts, and last `count`: up to `most` items of up to
// `bytes` together (sizeOf(i) each), an item larger than that a run of its own.
// Handing an item to a thread costs a wake-up, more than the work of a small one:
// InOrder over runs keeps that cost to one a run.
template <class SizeOf>
std::vector<std::size_t> RunStarts(std::size_t count, std::size_t most, std::uint64_t bytes, SizeOf&& sizeOf) {
    std::vector<std::size_t> starts;
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t size = sizeOf(i);
        if (starts.empty() || held + size > bytes || i - starts.back() >= most) {
            starts.push_back(i);
            held = 0;
        }
        held += size;
    }
    starts.push_back(count);
    return starts;
}

}  // namespace quarrow
