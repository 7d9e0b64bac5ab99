/*
 * Serves an archive's entries as a read-only tree of paths. The constructor builds the node map
 * once through Add, and Find, List and Read then look paths up in it by exact spelling. Read
 * copies bytes straight from the source where the entry has a position there, and otherwise goes
 * through Decoded, which keeps decoded windows in pieces_. The list leastRecent_ holds the same
 * keys as pieces_ in order of use, and cachedBytes_ is the sum of the pieces' sizes, so the three
 * have to change together.
 */
#include "archive_tree.h"

#include <algorithm>
#include <cstring>

#include "platform/paths.h"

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
        // The part of this block inside the window. With a window from 10 to 20 and 5 bytes
        // arriving at 8, start is 10 and stop 13, so the last 3 bytes are kept. A block outside
        // the window gives start >= stop and adds nothing.
        const std::uint64_t start = std::max(at_, from_), stop = std::min(at_ + n, end_);
        if (start < stop) into_.insert(into_.end(), bytes + (start - at_), bytes + (stop - at_));
        at_ += n;
    }

private:
    std::uint64_t at_ = 0;
    std::uint64_t from_, end_;
    std::vector<std::uint8_t>& into_;
};

// The mount's path of the first `count` components: "/" and them.
std::string Joined(const std::vector<std::string>& components, std::size_t count) {
    std::string path(1, '/');
    return path.append(JoinComponents(components, count));
}

}  // namespace

ArchiveTree::ArchiveTree(Session& session, const std::vector<ListedEntry>& entries, std::uint64_t cacheBytes)
    : session_(session), cacheLimit_(cacheBytes) {
    nodes_["/"] = Node{};
    for (const ListedEntry& entry : entries) Add(entry);
}

void ArchiveTree::Add(const ListedEntry& entry) {
    Output& output = session_.output();
    const std::string label = EntryLabel(entry);
    if (const std::string why = WhyNotWritten(entry); !why.empty()) {
        output.Note(label + ": " + why + "; left out");
        return;
    }
    if (entry.Info.NegativeLength) {
        output.Note(label + ": its length is negative; left out");
        return;
    }
    const std::vector<std::string> components = PathComponents(entry.Name, true);
    if (components.empty()) return;
    // The folders on the way: a folder wins over a file of the same path.
    for (std::size_t depth = 1; depth < components.size(); ++depth) {
        const std::string path = Joined(components, depth);
        auto [at, fresh] = nodes_.try_emplace(path);
        if (fresh) {
            // Depth grows from the top, so the parent is already in the map and this lookup
            // inserts nothing that could invalidate `at`.
            nodes_[Joined(components, depth - 1)].names.push_back(components[depth - 1]);
        } else if (!at->second.folder) {
            output.Note(EntryLabel(at->second.info.Number, path.substr(1))
                            .append(": a folder of entry #")
                            .append(std::to_string(entry.Info.Number))
                            .append(" has its path; left out"));
            // The file becomes an empty folder; its name already stands in the parent's list and
            // is not added again.
            at->second = Node{};
        }
    }
    const std::string path = Joined(components, components.size());
    auto [at, fresh] = nodes_.try_emplace(path);
    if (fresh) {
        nodes_[Joined(components, components.size() - 1)].names.push_back(components.back());
    } else if (at->second.folder) {
        output.Note(label + ": a folder has its path; left out");
        return;
    } else {
        output.Note(label + ": the same path as entry #" + std::to_string(at->second.info.Number) + ", which it hides");
    }
    // Of two entries at one path the later is seen, as after a full extraction.
    at->second.folder = false;
    at->second.info = entry.Info;
}

std::optional<MountNode> ArchiveTree::Find(std::string_view path) {
    auto at = nodes_.find(std::string(path));
    if (at == nodes_.end()) return std::nullopt;
    return MountNode{at->second.folder, at->second.folder ? 0 : at->second.info.Size};
}

bool ArchiveTree::List(std::string_view path, std::vector<std::string>& names) {
    auto at = nodes_.find(std::string(path));
    if (at == nodes_.end() || !at->second.folder) return false;
    names = at->second.names;
    return true;
}

// With a 64 MiB cache a 20 MiB entry is one window, while a 100 MiB entry is cut into seven: six
// of 16 MiB and one of 4 MiB. The lower bound of 1 keeps the result usable as a divisor for an
// empty entry.
std::uint64_t ArchiveTree::WindowOf(const EntryInfo& info) const {
    // An entry that fits the cache twice over is decoded whole; a larger one in
    // windows of a quarter of the cache (at least 1 MiB), each from the start.
    if (info.Size <= cacheLimit_ / 2) return std::max<std::uint64_t>(info.Size, 1);
    return std::max<std::uint64_t>(cacheLimit_ / 4, 1 << 20);
}

// Gives the bytes of one window, or null when decoding fails. The pointer leads into pieces_ and
// holds until a later call evicts that piece, so Read copies from it before asking for the next
// window.
const std::vector<std::uint8_t>* ArchiveTree::Decoded(const EntryInfo& info, std::uint64_t window) {
    const PieceKey key{info.Number, window};
    if (auto found = pieces_.find(key); found != pieces_.end()) {
        // splice moves the list node itself, so the iterator kept in `used` stays valid.
        leastRecent_.splice(leastRecent_.end(), leastRecent_, found->second.used);
        return &found->second.bytes;
    }
    const std::uint64_t size = WindowOf(info);
    const std::uint64_t from = window * size, length = std::min(size, info.Size - from);
    Piece piece;
    try {
        WindowSink sink(from, length, piece.bytes);
        session_.opened().Readers().Borrow()->Read(info.Number, sink);
        ++decodes_;
    } catch (const Failure&) {
        return nullptr;
    }
    // Room is made only after the decode has succeeded, so a failure costs no cached piece. The
    // loop also ends on an empty list, when the piece alone is over the limit.
    while (!leastRecent_.empty() && cachedBytes_ + piece.bytes.size() > cacheLimit_) {
        auto oldest = pieces_.find(leastRecent_.front());
        cachedBytes_ -= oldest->second.bytes.size();
        pieces_.erase(oldest);
        leastRecent_.pop_front();
    }
    cachedBytes_ += piece.bytes.size();
    piece.used = leastRecent_.insert(leastRecent_.end(), key);
    return &pieces_.emplace(key, std::move(piece)).first->second.bytes;
}

std::optional<std::size_t> ArchiveTree::Read(std::string_view path, std::uint64_t offset, char* into, std::size_t n) {
    auto at = nodes_.find(std::string(path));
    if (at == nodes_.end() || at->second.folder) return std::nullopt;
    const EntryInfo& info = at->second.info;
    if (offset >= info.Size) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, info.Size - offset));

    if (std::optional<std::uint64_t> start = session_.archive().BytesAt(info)) {
        // Fewer bytes than the table promised: the archive changed under the mount.
        if (session_.archive().Source().ReadAt(*start + offset, into, n) != n) return std::nullopt;
        return n;
    }
    const std::uint64_t size = WindowOf(info);
    // A read may span windows: with 16 MiB windows, 100 KiB asked for from 40 KiB before the first
    // boundary takes 40 KiB from window 0 and 60 KiB from window 1.
    for (std::size_t done = 0; done < n;) {
        const std::uint64_t position = offset + done, window = position / size;
        const std::vector<std::uint8_t>* bytes = Decoded(info, window);
        if (bytes == nullptr) return std::nullopt;
        const std::uint64_t within = position - window * size;
        // A decode can yield fewer bytes than Size says; without this test the loop would stall or
        // copy from past the end.
        if (within >= bytes->size()) return std::nullopt;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, bytes->size() - within));
        std::memcpy(into + done, bytes->data() + within, take);
        done += take;
    }
    return n;
}

}  // namespace quarrow::vdk
