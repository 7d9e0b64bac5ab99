#include "quarrow/listing.h"

#include <algorithm>
#include <set>

#include "platform/charset.h"
#include "quarrow/failure.h"

namespace quarrow {

const ListedEntry& FindListed(const std::vector<ListedEntry>& entries, std::uint32_t number, std::uint32_t entryCount) {
    auto found = std::lower_bound(entries.begin(), entries.end(), number,
                                  [](const ListedEntry& entry, std::uint32_t n) { return entry.Info.Number < n; });
    if (found == entries.end() || found->Info.Number != number) {
        Raise<ENoEntry>(number < entryCount ? "entry " + std::to_string(number) + " holds no data"
                                            : NoEntryMessage(number, entryCount));
    }
    return *found;
}

std::string NoEntryMessage(std::int64_t number, std::uint32_t entryCount) {
    return "there is no entry " + std::to_string(number) + " (the table has " + std::to_string(entryCount) + ")";
}

std::string_view MethodName(EntryMethod method) {
    switch (method) {
    case EntryMethod::Absent: return "absent";
    case EntryMethod::Stored: return "stored";
    case EntryMethod::Lz: return "lz";
    case EntryMethod::Raw: return "stored";
    }
    return "";
}

bool CharacterSetKnown(const std::string& name) { return CharsetKnown(name); }

std::string WhyNotWritten(const ListedEntry& entry) {
    if (entry.Path.Safety != PathSafety::Safe)
        return UnsafeMessage(entry.Path.Safety, entry.Info.Number, entry.UnsafeLine, /*countFromOne=*/true);
    return entry.Unwritable;
}

std::vector<EntryProblem> NamingProblems(const ListedEntry& entry) {
    if (entry.Path.Safety != PathSafety::Safe) return {{"unsafe", WhyNotWritten(entry)}};
    if (!entry.Unwritable.empty()) return {{"unwritable", entry.Unwritable}};
    return {};
}

ArchiveListing::ArchiveListing(const Archive& archive, std::optional<NameList> names, std::string encoding)
    : archive_(archive), reader_(archive), names_(std::move(names)), encoding_(std::move(encoding)) {
    if (!encoding_.empty() && !CharsetKnown(encoding_)) encoding_.clear();
}

ArchiveListing::~ArchiveListing() = default;

EntryPath ArchiveListing::PathOf(std::uint32_t entry) {
    // An absent Mac entry has no bytes to name it by; a full run never names it.
    if (archive_.Edition() == Edition::EditionMacShareware && !archive_.IsPresent(entry))
        return MacEntryPath(entry, MacExtensions[0]);
    try {
        return reader_.PathOf(entry, Names());
    } catch (const ERangeError&) {
        return MacEntryPath(entry, MacExtensions[0]);  // a negative length: a full run never names it
    }
}

std::string ArchiveListing::Displayed(const std::string& bytes) const {
    if (!encoding_.empty()) {
        if (auto converted = ConvertToUtf8(bytes, encoding_)) return *converted;
    }
    return bytes;
}

std::string ArchiveListing::NameOf(std::uint32_t entry) { return Displayed(PathOf(entry).Display); }

ListedEntry ArchiveListing::Named(std::uint32_t entry) {
    ListedEntry listed;
    listed.Info.Number = entry;
    listed.Path = PathOf(entry);
    listed.Name = Displayed(listed.Path.Display);
    listed.Converted = !encoding_.empty() && listed.Name != listed.Path.Display;
    return listed;
}

void ArchiveListing::AddFacts(ListedEntry& listed, Overlaps overlaps) {
    const std::uint32_t entry = listed.Info.Number;
    listed.Info = archive_.Entry(entry);
    if (!listed.Info.Present()) return;
    // A compressed entry takes no more of the archive than its room, wherever the
    // format's span would let its stream run.
    listed.Info.Packed = Extents().Packed(listed.Info);
    const std::string line = names_ && entry < names_->Count() ? names_->Line(entry) : "";
    if (listed.Path.Safety != PathSafety::Safe) {
        listed.Flags.emplace_back("unsafe");
        listed.UnsafeLine = line;
    } else if (archive_.Edition() != Edition::EditionMacShareware) {
        listed.Unwritable = UnwritableMessage(WrittenPath(listed), listed.Converted, entry, line);
        if (!listed.Unwritable.empty()) listed.Flags.emplace_back("unwritable");
    }
    if (listed.Info.Truncated) listed.Flags.emplace_back("truncated");
    if (overlaps == Overlaps::Find && Extents().OverlapOf(listed.Info).Other != NoEntry)
        listed.Flags.emplace_back("overlaps");
}

ListedEntry ArchiveListing::Describe(std::uint32_t entry, Overlaps overlaps) {
    ListedEntry listed = Named(entry);
    AddFacts(listed, overlaps);
    return listed;
}

const EntryExtents& ArchiveListing::Extents() {
    std::call_once(extentsMade_, [this] { extents_ = std::make_unique<EntryExtents>(archive_); });
    return *extents_;
}

std::vector<ListedEntry> ArchiveListing::Entries(const Selects& selects, Overlaps overlaps) {
    std::vector<ListedEntry> entries;
    std::set<std::string> seen;
    const std::uint32_t count = archive_.EntryCount();
    if (!selects) entries.reserve(archive_.PresentCount());
    for (std::uint32_t i = archive_.NextPresent(0); i < count; i = archive_.NextPresent(i + 1)) {
        ListedEntry listed = Named(i);
        const bool dup = !seen.insert(listed.NameBytes()).second;
        if (selects && !selects(i, listed.Name)) continue;
        AddFacts(listed, overlaps);
        if (dup) listed.Flags.emplace_back("dup");
        entries.push_back(std::move(listed));
    }
    return entries;
}

}  // namespace quarrow
