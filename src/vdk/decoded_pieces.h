// The mount's memory of decoded compressed entries, shared by the threads that
// serve it. A piece (a whole entry, or one window of a large one) is decoded once
// while it is kept, also when several readers ask for it at once: the later ones
// wait for the first. Pieces go least recently used first, so that what is kept,
// with what is being decoded, stays within the limit. Pieces that readers are
// likely to ask for next can be decoded ahead, on threads of the cache's own,
// within a budget of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "quarrow/reader_pool.h"

namespace quarrow::vdk {

// Which bytes of which entry a piece holds.
struct PieceOf {
    std::uint32_t entry = 0;
    std::uint64_t window = 0;  // the piece's number within the entry
    std::uint64_t from = 0;    // its first byte within the entry
    std::uint64_t length = 0;
};

// Work to do ahead of the readers: a piece to decode, or (decode false) only the
// call that tells it is its turn. The tag is the caller's.
struct AheadItem {
    PieceOf piece;
    bool decode = true;
    std::size_t tag = 0;
};

class DecodedPieces {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    // Called on a thread of the cache's own for each item done ahead: with the
    // piece's bytes, or null for an item that needs no decoding.
    using Done = std::function<void(std::size_t tag, const Bytes& bytes)>;

    // `aheadThreads` work ahead (none: nothing is); they start at the first
    // request for it, so that a mount that goes into the background starts them
    // in the process that serves.
    DecodedPieces(ReaderPool& readers, std::uint64_t limit, unsigned aheadThreads, Done done = {});
    ~DecodedPieces();
    DecodedPieces(const DecodedPieces&) = delete;
    DecodedPieces& operator=(const DecodedPieces&) = delete;

    // The piece's bytes: kept ones at once, one being decoded once it is, the
    // others decoded now on the calling thread. Null where the entry cannot be read.
    Bytes Get(const PieceOf& piece);
    // Does these items ahead, in their order, as long as what is on its way
    // stays within the budget for it: decodes the pieces neither kept nor on
    // their way, and tells those kept already and the items that need no
    // decoding. Returns how many of the items it took (the rest: no room).
    std::size_t Ahead(std::span<const AheadItem> items);

    std::uint64_t Decodes() const noexcept { return decodes_; }
    std::uint64_t KeptBytes() const;
    // How many bytes may be on their way ahead of the readers at once.
    std::uint64_t AheadBudget() const noexcept { return aheadBudget_; }

private:
    using Key = std::pair<std::uint32_t, std::uint64_t>;  // entry, window
    enum class State { Queued, Decoding, Kept, Failed };
    struct Piece {
        State state = State::Queued;
        std::uint64_t length = 0;
        Bytes bytes;
        std::list<Key>::iterator used;  // in leastRecent_ once kept
    };

    // Decodes a piece that the caller has marked Decoding, and keeps it; `ahead`
    // for one of the cache's own threads.
    Bytes Decode(const PieceOf& of, const std::shared_ptr<Piece>& piece, bool ahead);
    void MakeRoom(std::uint64_t bytes);  // with the lock held
    void DecodeAhead(const std::stop_token& stop);

    ReaderPool& readers_;
    const std::uint64_t limit_;
    const std::uint64_t aheadBudget_;
    const unsigned aheadThreads_;
    std::atomic<std::uint64_t> decodes_ = 0;

    mutable std::mutex lock_;
    std::condition_variable_any changed_;  // a piece was kept or failed; work came
    std::map<Key, std::shared_ptr<Piece>> pieces_;
    std::list<Key> leastRecent_;  // kept pieces, front: used longest ago
    std::uint64_t keptBytes_ = 0;
    std::uint64_t decodingBytes_ = 0;  // pieces being decoded, readers' and ahead
    std::uint64_t aheadBytes_ = 0;     // queued or being decoded ahead
    struct Work {
        AheadItem item;
        Bytes kept;  // a piece kept already: only told
    };
    std::deque<Work> queue_;
    Done done_;
    std::vector<std::jthread> threads_;
};

}  // namespace quarrow::vdk
