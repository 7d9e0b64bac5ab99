#include "parallel_verify.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quarrow::vdk {
namespace {

// Counts into a shared counter as the bytes go by.
class CountingInto : public ByteSink {
public:
    explicit CountingInto(std::atomic<std::uint64_t>* bytes) : bytes_(bytes) {}
    void Write(const std::uint8_t*, std::size_t n) override { Add(n); }
    void WriteZeros(std::uint64_t n) override { Add(n); }
    void Extend(std::uint64_t n) override { Add(n); }
    void CopyFrom(const ArchiveSource&, std::uint64_t, std::uint64_t n) override { Add(n); }

private:
    void Add(std::uint64_t n) {
        if (bytes_) bytes_->fetch_add(n, std::memory_order_relaxed);
    }
    std::atomic<std::uint64_t>* bytes_;
};

}  // namespace

std::vector<std::vector<EntryProblem>> VerifyEntries(
    const Archive& archive, const EntryExtents& extents, const std::vector<EntryInfo>& entries, unsigned threads,
    const std::function<void(std::uint64_t bytes, std::uint64_t entries)>& progress) {
    std::vector<std::vector<EntryProblem>> problems(entries.size());
    std::vector<std::exception_ptr> failures(entries.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex finishing;
    std::condition_variable finished;
    unsigned running = std::max(1u, threads);

    auto work = [&] {
        EntryReader reader(archive);
        CountingInto counted(&bytes);
        // Entries are handed out one by one, so that a long one holds up no other.
        for (std::size_t k; (k = next.fetch_add(1)) < entries.size();) {
            try {
                problems[k] = reader.Verify(entries[k], extents, &counted);
            } catch (...) {
                failures[k] = std::current_exception();
            }
            done.fetch_add(1, std::memory_order_relaxed);
        }
        std::lock_guard<std::mutex> hold(finishing);
        if (--running == 0) finished.notify_one();
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0, n = running; t < n; ++t) workers.emplace_back(work);
    {
        std::unique_lock<std::mutex> hold(finishing);
        while (!finished.wait_for(hold, std::chrono::milliseconds(100), [&] { return running == 0; }))
            if (progress) progress(bytes.load(), done.load());
    }
    for (std::thread& worker : workers) worker.join();
    if (progress) progress(bytes.load(), done.load());
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return problems;
}

}  // namespace quarrow::vdk
