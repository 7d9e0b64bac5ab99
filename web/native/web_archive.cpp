/*
 * Opens an archive over a read-ahead file source and hands out entry bytes, whole or cut short,
 * through a borrowed reader. The constructor passes the source to the opened archive and keeps a
 * plain pointer to it, so bytes can still be provided later. Reads by listed number go through
 * Find, while the unlisted path checks the table alone.
 */
#include "web_archive.h"

#include <algorithm>

namespace quarrow::web {
namespace {

// An empty but present list still selects Text; only an absent one selects None.
ArchiveOptions OptionsOf(std::optional<std::string> names, const std::string& namesName, const std::string& encoding) {
    ArchiveOptions options;
    options.Names = names ? NamesFrom::Text : NamesFrom::None;
    if (names) options.NameListText = std::move(*names);
    options.NameListFile = namesName;
    options.NameEncoding = encoding;
    return options;
}

// Takes the first bytes of an entry, then ends the read.
class StartSink : public ByteSink {
public:
    struct Enough {};
    explicit StartSink(std::size_t n) : n_(n) {}
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        // The size never exceeds n_, so the subtraction cannot wrap: with n_ 10 and 8 held, a
        // chunk of 5 adds 2 and throws.
        data.append(reinterpret_cast<const char*>(bytes), std::min(n, n_ - data.size()));
        if (data.size() == n_) throw Enough{};
    }
    std::string data;

private:
    std::size_t n_;
};

}  // namespace

WebArchive::WebArchive(const std::string& path, const std::string& name, std::optional<std::string> names,
                       const std::string& namesName, const std::string& encoding) {
    auto source = std::make_unique<BrowserFileSource>(OpenArchiveFile(path));
    // Taken before the move below, which leaves `source` null.
    source_ = source.get();
    opened_ =
        std::make_unique<OpenedArchive>(std::move(source), name, OptionsOf(std::move(names), namesName, encoding));
}

std::vector<std::uint64_t> WebArchive::Starts() const {
    const quarrow::Archive& archive = opened_->Archive();
    std::vector<std::uint64_t> starts;
    const std::uint32_t count = archive.EntryCount();
    // Absent slots are skipped, so an index here is not an entry number.
    for (std::uint32_t i = archive.NextPresent(0); i < count; i = archive.NextPresent(i + 1))
        starts.push_back(archive.Slot(i));
    return starts;
}

void WebArchive::Read(std::uint32_t number, ByteSink& sink) {
    opened_->Readers().Borrow()->Read(opened_->Find(number).Info.Number, sink);
}

void WebArchive::ReadUnlisted(std::uint32_t number, ByteSink& sink) {
    if (number >= opened_->Archive().EntryCount())
        Raise<ENoEntry>(NoEntryMessage(number, opened_->Archive().EntryCount()));
    opened_->Readers().Borrow()->Read(number, sink);
}

std::string WebArchive::ReadStart(std::uint32_t number, std::size_t n) {
    const ListedEntry& entry = opened_->Find(number);
    StartSink sink(n);
    // Comes after Find, so a number that is not listed fails even when no bytes are wanted.
    if (n == 0) return {};
    try {
        // A read cut short leaves the reader sound (entry_reader.h).
        opened_->Readers().Borrow()->Read(entry.Info.Number, sink);
    } catch (const StartSink::Enough&) {}
    return std::move(sink.data);
}

}  // namespace quarrow::web
