#include "archive_tree.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/paths.h"

namespace quarrow::vdk {
namespace {

// The mount's path of the first `count` components: "/" and them.
std::string Joined(const std::vector<std::string>& components, std::size_t count) {
    std::string path(1, '/');
    return path.append(JoinComponents(components, count));
}

// How many compressed files after the one being read are decoded ahead (within
// the cache's budget for them): enough to keep every thread busy while the
// reader takes the files one by one.
constexpr unsigned kAheadPerThread = 8;

}  // namespace

ArchiveTree::ArchiveTree(Session& session, const std::vector<ListedEntry>& entries, const Settings& settings)
    : session_(session), cacheLimit_(settings.cacheBytes),
      aheadCount_(settings.threads > 1 ? std::size_t{kAheadPerThread} * settings.threads : 0),
      pieces_(session.opened().Readers(), settings.cacheBytes, settings.threads > 1 ? settings.threads - 1 : 0,
              [this](std::size_t place, const DecodedPieces::Bytes& bytes) { Offer(place, bytes); }) {
    nodes_["/"] = Node{};
    for (const ListedEntry& entry : entries) Add(entry);
    if (!settings.archivePath.empty()) {
        try {
            archiveFile_ = FileStream::OpenRead(settings.archivePath, /*othersMayRead=*/true);
        } catch (const Failure&) {  // NOLINT(bugprone-empty-catch): its bytes then go through Read
        }
        // Another file at that path by now: only the one the session read is served.
        if (archiveFile_ && archiveFile_->Size() != session_.archive().Source().Size()) archiveFile_.reset();
    }
    Walk();
}

void ArchiveTree::Walk() {
    // Depth first, each folder's names in their order, going down into a folder
    // where its name comes: as tar, cp -r and find walk a folder.
    struct Place {
        const std::vector<std::string>* names;
        std::string prefix;
        std::size_t next = 0;
    };
    std::vector<Place> places = {{&nodes_.at("/").names, "/"}};
    while (!places.empty()) {
        Place& place = places.back();
        if (place.next == place.names->size()) {
            places.pop_back();
            continue;
        }
        std::string path = place.prefix + (*place.names)[place.next++];
        Node& node = nodes_.at(path);
        if (node.folder) {
            places.push_back({&node.names, std::move(path) + "/"});
            continue;
        }
        const std::optional<std::uint64_t> inPlace = session_.archive().BytesAt(node.info);
        const bool whole = node.info.Size > 0 && WindowOf(node.info) >= node.info.Size;
        if ((!inPlace && whole) || (inPlace && archiveFile_ && node.info.Size > 0)) {
            walk_.push_back({Window(node.info, 0), !inPlace, walk_.size()});
            walked_.push_back({std::move(path), inPlace});
        }
        node.next = walk_.size();
    }
    offered_ = std::make_unique<std::atomic<bool>[]>(walk_.size());
}

void ArchiveTree::Offer(std::size_t place, const DecodedPieces::Bytes& bytes) {
    KernelCache* kernel = kernel_;
    if (kernel == nullptr) return;
    const Walked& file = walked_[place];
    const std::uint64_t size = walk_[place].piece.length;
    // In pieces of at most 1 MiB, what the kernel takes in one message.
    constexpr std::uint64_t kOffered = 1 << 20;
    bool taken = true;
    for (std::uint64_t at = 0; taken && at < size; at += kOffered) {
        const std::size_t n = static_cast<std::size_t>(std::min(kOffered, size - at));
        taken = bytes ? kernel->Offer(file.path, at, std::span<const std::uint8_t>(bytes->data() + at, n))
                      : kernel->Offer(file.path, at, FileRange{archiveFile_.get(), *file.inPlace + at, n});
    }
    // Not known to the kernel yet: the offer comes again from a later read.
    if (!taken) offered_[place] = false;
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

PieceOf ArchiveTree::Window(const EntryInfo& info, std::uint64_t window) const {
    const std::uint64_t size = WindowOf(info);
    const std::uint64_t from = window * size;
    return {info.Number, window, from, std::min(size, info.Size - from)};
}

void ArchiveTree::ReadAhead(const Node& file) {
    if (aheadCount_ == 0 || file.next >= walk_.size()) return;
    const bool offering = kernel_ != nullptr;
    const std::size_t end = std::min(walk_.size(), file.next + aheadCount_);
    std::vector<AheadItem> items;
    items.reserve(end - file.next);
    for (std::size_t place = file.next; place < end; ++place) {
        const AheadItem& item = walk_[place];
        // Each file is offered once (again where the kernel did not know it yet);
        // a stored one costs nothing ahead but the offer.
        if (offering ? offered_[place].exchange(true) : !item.decode) continue;
        items.push_back(item);
    }
    const std::size_t taken = pieces_.Ahead(items);
    if (offering)
        for (std::size_t i = taken; i < items.size(); ++i) offered_[items[i].tag] = false;
}

std::optional<std::size_t> ArchiveTree::Read(std::string_view path, std::uint64_t offset, char* into, std::size_t n) {
    auto at = nodes_.find(std::string(path));
    if (at == nodes_.end() || at->second.folder) return std::nullopt;
    const EntryInfo& info = at->second.info;
    if (offset >= info.Size) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, info.Size - offset));
    if (offset == 0) ReadAhead(at->second);

    if (std::optional<std::uint64_t> start = session_.archive().BytesAt(info)) {
        // Fewer bytes than the table promised: the archive changed under the mount.
        if (session_.archive().Source().ReadAt(*start + offset, into, n) != n) return std::nullopt;
        return n;
    }
    const std::uint64_t size = WindowOf(info);
    for (std::size_t done = 0; done < n;) {
        const std::uint64_t position = offset + done, window = position / size;
        const DecodedPieces::Bytes bytes = pieces_.Get(Window(info, window));
        if (!bytes) return std::nullopt;
        const std::uint64_t within = position - window * size;
        if (within >= bytes->size()) return std::nullopt;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, bytes->size() - within));
        std::memcpy(into + done, bytes->data() + within, take);
        done += take;
    }
    return n;
}

std::optional<FileRange> ArchiveTree::InPlace(std::string_view path, std::uint64_t offset, std::size_t n) {
    if (!archiveFile_) return std::nullopt;
    auto at = nodes_.find(std::string(path));
    if (at == nodes_.end() || at->second.folder) return std::nullopt;
    const EntryInfo& info = at->second.info;
    const std::optional<std::uint64_t> start = session_.archive().BytesAt(info);
    if (!start || offset >= info.Size) return std::nullopt;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, info.Size - offset));
    // Fewer bytes than the table promised (the archive changed under the mount):
    // Read says that the bytes cannot be served.
    if (archiveFile_->Size() < *start + offset + n) return std::nullopt;
    if (offset == 0) ReadAhead(at->second);
    return FileRange{archiveFile_.get(), *start + offset, n};
}

}  // namespace quarrow::vdk
