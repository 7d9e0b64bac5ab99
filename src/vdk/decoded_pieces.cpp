#include "decoded_pieces.h"

#include <algorithm>
#include <exception>

namespace quarrow::vdk {
namespace {

// Keeps the bytes of one window of an entry, counting past the rest.
class WindowSink : public ByteSink {
public:
    WindowSink(std::uint64_t from, std::uint64_t length, std::vector<std::uint8_t>& into)
        : from_(from), end_(from + length), into_(into) {
        into_.reserve(static_cast<std::size_t>(length));
    }
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        const std::uint64_t start = std::max(at_, from_), stop = std::min(at_ + n, end_);
        if (start < stop) into_.insert(into_.end(), bytes + (start - at_), bytes + (stop - at_));
        at_ += n;
    }

private:
    std::uint64_t at_ = 0;
    std::uint64_t from_, end_;
    std::vector<std::uint8_t>& into_;
};

// What may be decoded ahead at once: an eighth of the cache, at most 32 MiB, so
// that a guess that does not come true costs little memory and work.
std::uint64_t AheadBudgetOf(std::uint64_t limit) { return std::min<std::uint64_t>(limit / 8, 32 << 20); }

}  // namespace

DecodedPieces::DecodedPieces(ReaderPool& readers, std::uint64_t limit, unsigned aheadThreads, Done done)
    : readers_(readers), limit_(limit), aheadBudget_(AheadBudgetOf(limit)), aheadThreads_(aheadThreads),
      done_(std::move(done)) {}

DecodedPieces::~DecodedPieces() {
    // Each thread ends after the decode it is in, before what it uses goes.
    threads_.clear();
}

std::uint64_t DecodedPieces::KeptBytes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return keptBytes_;
}

DecodedPieces::Bytes DecodedPieces::Get(const PieceOf& of) {
    const Key key{of.entry, of.window};
    std::unique_lock<std::mutex> hold(lock_);
    auto found = pieces_.find(key);
    if (found == pieces_.end()) {
        auto piece = std::make_shared<Piece>();
        piece->state = State::Decoding;
        piece->length = of.length;
        pieces_.emplace(key, piece);
        decodingBytes_ += of.length;
        hold.unlock();
        return Decode(of, piece, false);
    }
    std::shared_ptr<Piece> piece = found->second;
    switch (piece->state) {
    case State::Kept: leastRecent_.splice(leastRecent_.end(), leastRecent_, piece->used); return piece->bytes;
    case State::Queued:
        // Asked for before its turn ahead came: the reader decodes it itself.
        piece->state = State::Decoding;
        aheadBytes_ -= of.length;
        decodingBytes_ += of.length;
        hold.unlock();
        return Decode(of, piece, false);
    case State::Decoding:
    case State::Failed: break;
    }
    changed_.wait(hold, [&] { return piece->state == State::Kept || piece->state == State::Failed; });
    return piece->state == State::Kept ? piece->bytes : nullptr;
}

DecodedPieces::Bytes DecodedPieces::Decode(const PieceOf& of, const std::shared_ptr<Piece>& piece, bool ahead) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    bool decoded = true;
    try {
        WindowSink sink(of.from, of.length, *bytes);
        readers_.Borrow()->Read(of.entry, sink);
        ++decodes_;
    } catch (const std::exception&) {  // a damaged entry, or no memory for it: this read fails alone
        decoded = false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    decodingBytes_ -= of.length;
    if (ahead) aheadBytes_ -= of.length;
    if (!decoded) {
        piece->state = State::Failed;
        pieces_.erase(Key{of.entry, of.window});
        changed_.notify_all();
        return nullptr;
    }
    MakeRoom(bytes->size());
    keptBytes_ += bytes->size();
    piece->bytes = bytes;
    piece->state = State::Kept;
    piece->used = leastRecent_.insert(leastRecent_.end(), Key{of.entry, of.window});
    changed_.notify_all();
    return bytes;
}

void DecodedPieces::MakeRoom(std::uint64_t bytes) {
    while (!leastRecent_.empty() && keptBytes_ + decodingBytes_ + bytes > limit_) {
        auto oldest = pieces_.find(leastRecent_.front());
        keptBytes_ -= oldest->second->bytes->size();
        pieces_.erase(oldest);
        leastRecent_.pop_front();
    }
}

std::size_t DecodedPieces::Ahead(std::span<const AheadItem> items) {
    if (aheadThreads_ == 0 || items.empty()) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    std::size_t taken = 0;
    for (const AheadItem& item : items) {
        Bytes kept;
        if (item.decode) {
            const PieceOf& of = item.piece;
            const Key key{of.entry, of.window};
            if (auto found = pieces_.find(key); found != pieces_.end()) {
                // On its way: told when it is done (or read by whoever decodes it).
                if (found->second->state != State::Kept) {
                    ++taken;
                    continue;
                }
                kept = found->second->bytes;
            } else {
                if (aheadBytes_ + of.length > aheadBudget_) break;
                auto piece = std::make_shared<Piece>();
                piece->length = of.length;
                pieces_.emplace(key, piece);
                aheadBytes_ += of.length;
            }
        }
        queue_.push_back({item, std::move(kept)});
        ++taken;
    }
    if (!queue_.empty()) {
        while (threads_.size() < aheadThreads_)
            threads_.emplace_back([this](const std::stop_token& stop) { DecodeAhead(stop); });
        changed_.notify_all();
    }
    return taken;
}

void DecodedPieces::DecodeAhead(const std::stop_token& stop) {
    std::unique_lock<std::mutex> hold(lock_);
    while (changed_.wait(hold, stop, [&] { return !queue_.empty(); })) {
        const Work work = std::move(queue_.front());
        queue_.pop_front();
        Bytes bytes = work.kept;
        if (work.item.decode && !bytes) {
            const PieceOf& of = work.item.piece;
            auto found = pieces_.find(Key{of.entry, of.window});
            // A reader that came first decodes it itself.
            if (found == pieces_.end() || found->second->state != State::Queued) continue;
            std::shared_ptr<Piece> piece = found->second;
            piece->state = State::Decoding;
            decodingBytes_ += of.length;
            hold.unlock();
            bytes = Decode(of, piece, true);
            if (!bytes) {
                hold.lock();
                continue;
            }
        } else {
            hold.unlock();
        }
        try {
            if (done_) done_(work.item.tag, bytes);
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a guess ahead, lost
        }
        hold.lock();
    }
}

}  // namespace quarrow::vdk
