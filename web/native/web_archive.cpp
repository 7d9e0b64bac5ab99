#include "web_archive.h"

#include <algorithm>

namespace quarrow::web {

namespace {

std::unique_ptr<BrowserFileSource> OpenInBrowser(const std::string& path, BrowserFileSource*& kept) {
    auto source = std::make_unique<BrowserFileSource>(OpenArchiveFile(path));
    kept = source.get();
    return source;
}

}  // namespace

WebArchive::WebArchive(const std::string& path, const std::string& name, std::optional<std::string> names,
                       const std::string& encoding)
    : source_(nullptr), archive_(Archive::OpenExplained(OpenInBrowser(path, source_), name)),
      reader_(std::make_unique<EntryReader>(archive_)) {
    if (!archive_.LayoutKnown()) Raise<ERangeError>(Archive::LayoutUnknownMessage(name));
    std::optional<NameList> list;
    if (names && archive_.Edition() != Edition::EditionMacShareware) {
        list = NameList::FromText(*names);
        nameListLines_ = list->Count();
        hasNameList_ = true;
    }
    listing_ = std::make_unique<ArchiveListing>(archive_, std::move(list), encoding);
}

std::vector<std::uint64_t> WebArchive::Starts() const {
    std::vector<std::uint64_t> starts;
    const std::uint32_t count = archive_.EntryCount();
    for (std::uint32_t i = archive_.NextPresent(0); i < count; i = archive_.NextPresent(i + 1))
        starts.push_back(archive_.Slot(i));
    return starts;
}

void WebArchive::List() { entries_ = listing_->Entries(nullptr); }

const ListedEntry& WebArchive::Find(std::uint32_t number) const {
    return FindListed(entries_, number, archive_.EntryCount());
}

void WebArchive::Read(std::uint32_t number, ByteSink& sink) { reader_->Read(Find(number).Info.Number, sink); }

namespace {

// Takes the first bytes of an entry, then ends the read.
class StartSink : public ByteSink {
public:
    struct Enough {};
    explicit StartSink(std::size_t n) : n_(n) {}
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        data.append(reinterpret_cast<const char*>(bytes), std::min(n, n_ - data.size()));
        if (data.size() == n_) throw Enough{};
    }
    std::string data;

private:
    std::size_t n_;
};

}  // namespace

std::string WebArchive::ReadStart(std::uint32_t number, std::size_t n) {
    const ListedEntry& entry = Find(number);
    StartSink sink(n);
    if (n == 0) return {};
    try {
        reader_->Read(entry.Info.Number, sink);
    } catch (const StartSink::Enough&) {
        // A read cut short may leave the reader half-way: the next read gets a new one.
        reader_ = std::make_unique<EntryReader>(archive_);
    }
    return std::move(sink.data);
}

std::vector<FoundProblem> WebArchive::TestEntries(std::size_t from, std::size_t to) {
    std::vector<FoundProblem> found;
    for (std::size_t i = from; i < std::min(to, entries_.size()); ++i) {
        const ListedEntry& entry = entries_[i];
        std::vector<EntryProblem> problems = NamingProblems(entry);
        for (EntryProblem& problem : reader_->Verify(entry.Info, listing_->Extents()))
            problems.push_back(std::move(problem));
        for (EntryProblem& problem : problems)
            found.push_back({entry.Info.Number, entry.Name, std::move(problem.Kind), std::move(problem.Detail)});
    }
    return found;
}

std::vector<std::pair<const ListedEntry*, PlannedPath>> WebArchive::Plan(
    const std::vector<std::uint32_t>& numbers, CollisionMode collisions,
    std::vector<std::pair<const ListedEntry*, std::string>>& left) const {
    std::vector<const ListedEntry*> kept;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> keptNumbers;
    for (std::uint32_t number : numbers) {
        const ListedEntry& entry = Find(number);
        if (std::string why = WhyNotWritten(entry); !why.empty()) {
            left.emplace_back(&entry, std::move(why));
            continue;
        }
        kept.push_back(&entry);
        // The browser's folders and zip names take Unicode text: a name that is no UTF-8
        // is written with U+FFFD for its stray bytes, so paths meet as they are written.
        paths.push_back(ReplaceInvalidUtf8(entry.Name));
        keptNumbers.push_back(number);
    }
    std::vector<PlannedPath> planned = PlanPaths(paths, keptNumbers, {false, false, collisions, true});
    std::vector<std::pair<const ListedEntry*, PlannedPath>> targets;
    targets.reserve(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) targets.emplace_back(kept[k], std::move(planned[k]));
    return targets;
}

}  // namespace quarrow::web
