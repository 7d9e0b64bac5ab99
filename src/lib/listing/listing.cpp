/*
 * Turns an archive's table into listed entries: a path, a name for display, sizes, and marks for
 * what cannot be written, overlaps or repeats. Named does the part that needs just the path,
 * AddFacts adds what the table and the name list say, and Entries runs both over the present
 * entries before it marks duplicates across the whole table. Results stay in ascending entry
 * number, which the binary searches in FindListed and MarkDuplicates rest on. The extents are made
 * once, on first need, and shared by later calls.
 */
#include "quarrow/listing.h"

#include <algorithm>
#include <set>

#include "platform/charset.h"
#include "quarrow/failure.h"

namespace quarrow {

// `entries` must ascend by Info.Number, as Entries leaves them. The reference returned points into
// that vector and lasts no longer than its element.
const ListedEntry& FindListed(const std::vector<ListedEntry>& entries, std::uint32_t number, std::uint32_t entryCount) {
    auto found = std::lower_bound(entries.begin(), entries.end(), number,
                                  [](const ListedEntry& entry, std::uint32_t n) { return entry.Info.Number < n; });
    // lower_bound stops at the first number not below the one asked: in a list of 2, 5, 9, asking
    // for 6 lands on 9, so the number has to be compared too. The message then depends on whether
    // 6 lies within the table.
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
    // A raw entry goes by the same word as a stored one, so the word cannot be turned back into
    // its method.
    case EntryMethod::Raw: return "stored";
    }
    return "";
}

bool CharacterSetKnown(const std::string& name) { return CharsetKnown(name); }

std::vector<std::string> ListedEntry::Flags() const {
    std::vector<std::string> flags;
    if (Unsafe()) flags.emplace_back("unsafe");
    if (!Unwritable().empty()) flags.emplace_back("unwritable");
    if (Info.Truncated) flags.emplace_back("truncated");
    if (Overlaps) flags.emplace_back("overlaps");
    if (Dup) flags.emplace_back("dup");
    return flags;
}

// Refusal holds two kinds of text, set by AddFacts: the entry's line of the name list where the
// path is unsafe, a finished message elsewhere. An entry fresh from Named has neither yet.
std::string WhyNotWritten(const ListedEntry& entry) {
    if (entry.Unsafe())
        return UnsafeMessage(entry.Path.Safety, entry.Info.Number, entry.Refusal, /*countFromOne=*/true);
    return entry.Refusal;
}

std::vector<EntryProblem> NamingProblems(const ListedEntry& entry) {
    if (entry.Unsafe()) return {{"unsafe", WhyNotWritten(entry)}};
    if (!entry.Unwritable().empty()) return {{"unwritable", entry.Unwritable()}};
    return {};
}

ArchiveListing::ArchiveListing(const Archive& archive, std::optional<NameList> names, std::string encoding)
    : archive_(archive), reader_(archive), names_(std::move(names)), encoding_(std::move(encoding)) {
    // With an unknown set emptied here, the methods below need to test for an empty name alone,
    // and names are then shown unconverted.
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
        // Bytes that do not convert are shown as they are, so a name is never lost to a wrong
        // character set.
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
    // A name that conversion leaves unchanged does not count as converted, even with a character
    // set given.
    listed.Converted = !encoding_.empty() && listed.Name != listed.Path.Display;
    return listed;
}

void ArchiveListing::AddFacts(ListedEntry& listed, Overlaps overlaps) {
    // Taken out first, since Info is replaced whole on the next line.
    const std::uint32_t entry = listed.Info.Number;
    listed.Info = archive_.Entry(entry);
    // An absent entry keeps its path and name but gets no packed size, refusal or overlap.
    if (!listed.Info.Present()) return;
    // A compressed entry takes no more of the archive than its room, wherever the
    // format's span would let its stream run.
    listed.Info.Packed = Extents().Packed(listed.Info);
    // The list may be shorter than the table: with 3 lines, entry 3 and those after it get an
    // empty line.
    const std::string line = names_ && entry < names_->Count() ? names_->Line(entry) : "";
    if (listed.Unsafe()) listed.Refusal = line;
    else if (archive_.Edition() != Edition::EditionMacShareware)
        listed.Refusal = UnwritableMessage(WrittenPath(listed), listed.Converted, entry, line);
    listed.Overlaps = overlaps == Overlaps::Find && Extents().OverlapOf(listed.Info).Other != NoEntry;
}

ListedEntry ArchiveListing::Describe(std::uint32_t entry, Overlaps overlaps) {
    ListedEntry listed = Named(entry);
    AddFacts(listed, overlaps);
    return listed;
}

const EntryExtents& ArchiveListing::Extents() {
    // Threads that arrive together wait for one construction. If it throws, the flag stays unset
    // and the next call tries again.
    std::call_once(extentsMade_, [this] { extents_ = std::make_unique<EntryExtents>(archive_); });
    return *extents_;
}

std::vector<ListedEntry> ArchiveListing::Entries(const Selects& selects, Overlaps overlaps) {
    std::vector<ListedEntry> entries;
    // Every present entry's path, selected or not, as a hash: 16 bytes an entry
    // where a set of the paths would hold each again.
    std::vector<std::pair<std::size_t, std::uint32_t>> paths;
    paths.reserve(archive_.PresentCount());
    const std::uint32_t count = archive_.EntryCount();
    if (!selects) entries.reserve(archive_.PresentCount());
    for (std::uint32_t i = archive_.NextPresent(0); i < count; i = archive_.NextPresent(i + 1)) {
        ListedEntry listed = Named(i);
        // Recorded before the selection is asked, so that a selected entry is still marked as a
        // dup where its earlier twin was left out.
        paths.emplace_back(std::hash<std::string_view>{}(listed.NameBytes()), i);
        if (selects && !selects(i, listed.Name)) continue;
        AddFacts(listed, overlaps);
        entries.push_back(std::move(listed));
    }
    MarkDuplicates(entries, paths);
    return entries;
}

// An entry is a dup where an earlier present entry has its path. Entries of one
// hash are told apart by their paths, made again: they are few but in a hostile table.
void ArchiveListing::MarkDuplicates(std::vector<ListedEntry>& entries,
                                    std::vector<std::pair<std::size_t, std::uint32_t>>& paths) {
    // Pairs order by hash, then by number: (7,2), (3,5), (7,9) become (3,5), (7,2), (7,9). If
    // entries 2 and 9 share a path, 9 is the dup.
    std::sort(paths.begin(), paths.end());
    auto listed = [&](std::uint32_t number) -> ListedEntry* {
        auto at = std::lower_bound(entries.begin(), entries.end(), number,
                                   [](const ListedEntry& entry, std::uint32_t n) { return entry.Info.Number < n; });
        // Null for an entry that the selection left out: it counts as seen but has nothing to
        // mark.
        return at != entries.end() && at->Info.Number == number ? &*at : nullptr;
    };
    for (std::size_t group = 0; group < paths.size();) {
        std::size_t end = group + 1;
        while (end < paths.size() && paths[end].first == paths[group].first) ++end;
        // The group is in table order: each path seen before in it is a dup.
        std::set<std::string> seen;
        // A hash that occurs once cannot hide a repeated path, so that entry's path is not made
        // again.
        for (std::size_t k = group; end - group > 1 && k < end; ++k) {
            if (seen.insert(PathOf(paths[k].second).Display).second) continue;
            if (ListedEntry* entry = listed(paths[k].second)) entry->Dup = true;
        }
        group = end;
    }
}

}  // namespace quarrow
