// An archive's entries as they are listed: each with the path a full extraction
// writes it to, that path's name for people (converted from the name list's
// character set where one is given), and the flags that tell what is odd about it.
//
// Names come from the name list alone (and, for Mac shareware, from an entry's
// first bytes); an entry's header is read only once it is described.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quarrow/archive.h"
#include "quarrow/entry_paths.h"
#include "quarrow/entry_reader.h"
#include "quarrow/name_list.h"
#include "quarrow/verify.h"

namespace quarrow {

// An entry as listings show it. A table may hold millions of entries, so what can
// be told from the rest is told by a method, not held twice.
struct ListedEntry {
    EntryInfo Info;  // Packed is bounded by the entry's room (EntryExtents::Packed)
    EntryPath Path;
    std::string Name;        // the path converted to UTF-8 where a character set is given and fits, else its bytes
    bool Converted = false;  // Name was converted from the character set
    bool Overlaps = false;   // it shares bytes with another entry (where that was looked for)
    bool Dup = false;        // an earlier entry has the same path
    // An unsafe path's name list line; for a safe one, why no file can be written at
    // it (empty when one can).
    std::string Refusal;

    // The path's bytes, with "/" between folders.
    const std::string& NameBytes() const noexcept { return Path.Display; }
    bool Unsafe() const noexcept { return Path.Safety != PathSafety::Safe; }
    // Why no file can be written at a safe path, or empty.
    const std::string& Unwritable() const noexcept { return Unsafe() ? kNothing : Refusal; }
    // "unsafe", "unwritable", "truncated", "overlaps", "dup", those that apply, in that order.
    std::vector<std::string> Flags() const;

private:
    static inline const std::string kNothing;
};

// Present entry `number` among `entries`, the present entries of an archive of
// `entryCount` entries in table order. Raises ENoEntry "entry N holds no data" for
// an absent one, "there is no entry N (the table has M)" past the table.
const ListedEntry& FindListed(const std::vector<ListedEntry>& entries, std::uint32_t number, std::uint32_t entryCount);
// "there is no entry N (the table has M)", for any number a caller may be given.
std::string NoEntryMessage(std::int64_t number, std::uint32_t entryCount);

// "stored", "lz" or "absent", as listings name a method (a Mac entry's raw bytes
// are stored ones).
std::string_view MethodName(EntryMethod method);

// The path an extraction writes at: the converted name, or the line's bytes in the
// system's form.
inline const std::string& WrittenPath(const ListedEntry& entry) {
    return entry.Converted ? entry.Name : entry.Path.Relative;
}

// Why no file is written for the entry (an unsafe line, or one that no file can be
// written at), or empty when one is.
std::string WhyNotWritten(const ListedEntry& entry);

// What a check reports of the entry's name beside its structure: an "unsafe" or an
// "unwritable" problem, or none.
std::vector<EntryProblem> NamingProblems(const ListedEntry& entry);

// Problems that mean an entry's bytes differ from what was packed; an overlap is how
// some archives share bytes, and the bytes are still what a full run writes.
inline bool ChangesTheBytes(const EntryProblem& problem) { return problem.Kind != "overlaps"; }

// True when the system knows the character set (iconv's names on POSIX; on Windows
// those of its code pages, such as CP1252, SHIFT_JIS or 932).
bool CharacterSetKnown(const std::string& name);

// Not safe for several threads at once but for Extents(), which any thread may ask.
class ArchiveListing {
public:
    // `names` is the name list of a demo or PC archive (none: every entry is named by
    // number); `encoding` the character set of its lines (empty, or one that
    // CharacterSetKnown denies: bytes as they are).
    ArchiveListing(const Archive& archive, std::optional<NameList> names, std::string encoding);
    ~ArchiveListing();

    // Finding an overlap costs a search per entry: callers that show no flags may
    // leave them out.
    enum class Overlaps { Find, Skip };
    // The present entries in table order that `selects` takes (by number and name),
    // each described. A dup is flagged whichever of the two is selected.
    using Selects = std::function<bool(std::uint32_t entry, const std::string& name)>;
    std::vector<ListedEntry> Entries(const Selects& selects, Overlaps overlaps = Overlaps::Find);
    // Any entry, absent ones too, with its name and facts (no dup flag).
    ListedEntry Describe(std::uint32_t entry, Overlaps overlaps = Overlaps::Find);
    // The name of entry i as listed (no header is read for it).
    std::string NameOf(std::uint32_t entry);

    const NameList* Names() const { return names_ ? &*names_ : nullptr; }
    const std::string& Encoding() const { return encoding_; }
    // True for a demo or PC entry that the name list has no line for.
    bool PastNameList(std::uint32_t entry) const { return names_ && entry >= names_->Count(); }
    // Where each entry's room ends, made once on first use by whichever thread asks first.
    const EntryExtents& Extents();

private:
    ListedEntry Named(std::uint32_t entry);
    void AddFacts(ListedEntry& listed, Overlaps overlaps);
    void MarkDuplicates(std::vector<ListedEntry>& entries, std::vector<std::pair<std::size_t, std::uint32_t>>& paths);
    EntryPath PathOf(std::uint32_t entry);
    std::string Displayed(const std::string& bytes) const;

    const Archive& archive_;
    EntryReader reader_;  // Mac names need an entry's first bytes
    std::optional<NameList> names_;
    std::string encoding_;
    std::once_flag extentsMade_;
    std::unique_ptr<EntryExtents> extents_;
};

}  // namespace quarrow
