#include "session.h"

#include <filesystem>
#include <set>

#include "platform/charset.h"
#include "platform/file_stream.h"
#include "progress_line.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

Archive OpenOrCannot(const std::string& path) {
    if (path.empty()) throw CannotRun("no archive given (see vdk --help)");
    std::unique_ptr<ArchiveSource> source;
    try {
        source = OpenArchiveFile(path);
    } catch (const EFOpenError&) {
        throw CannotRun(CannotOpenMessage("archive", path));
    }
    const Edition edition = Archive::DetectEdition(*source);
    try {
        return Archive::Open(std::move(source));
    } catch (const ERangeError&) {
        // A demo archive has no identifier: any other file reads as one, with a count
        // from its first bytes that is mostly absurd.
        if (edition == Edition::EditionDemo) throw CannotRun(path + ": not a .vdk archive of a known edition");
        throw CannotRun(path + ": its head claims a table of more than 2 GiB");
    }
}

// The edition's list beside the archive, then in the current folder.
std::optional<std::string> DefaultList(const std::string& archivePath, Edition edition) {
    const std::string file(NameListFileName(edition));
    std::filesystem::path beside = std::filesystem::path(archivePath).parent_path() / file;
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error)) return beside.string();
    if (std::filesystem::is_regular_file(file, error)) return file;
    return std::nullopt;
}

}  // namespace

std::string CannotOpenMessage(const std::string& what, const std::string& path) {
    const std::string why = FileStream::WhyNotReadable(path);
    return "cannot open " + what + " " + path + (why.empty() ? "" : ": " + why);
}

std::string WhyNotWritten(const ListedEntry& entry) {
    if (entry.path.Safety != PathSafety::Safe)
        return UnsafeMessage(entry.path.Safety, entry.info.Number, entry.unsafeLine);
    return entry.unwritable;
}

std::string TableSpan(std::uint32_t count) {
    return "the table has " + Counted(count, "entry", "entries") +
           (count == 0 ? "" : " (#0 to #" + std::to_string(count - 1) + ")");
}

std::string EntryLabel(std::uint32_t number, std::string_view name) {
    std::string label(1, '#');
    label.append(std::to_string(number)).append(1, ' ').append(name);
    return label;
}

Session::Session(const CommonOptions& options, Output& output, ListNote listNote)
    : output_(output), archive_(OpenOrCannot(options.archive)), reader_(archive_), encoding_(options.encoding) {
    if (!archive_.LayoutKnown())
        throw CannotRun(options.archive +
                        ": a Mac retail archive, whose layout is not known; nothing can be read from it");
    if (!encoding_.empty() && !CharsetKnown(encoding_)) throw CannotRun("unknown character set " + encoding_);

    if (archive_.Edition() != Edition::EditionMacShareware) {
        std::optional<std::string> list = options.names.empty() ? DefaultList(options.archive, archive_.Edition())
                                                                : std::optional<std::string>(options.names);
        if (list) {
            try {
                names_ = NameList::LoadFromFile(*list);
            } catch (const EFOpenError&) {
                throw CannotRun(CannotOpenMessage("name list", *list));
            }
            namesPath_ = *list;
            NoteNameList(listNote);
        } else {
            output_.Note("no name list (" + std::string(NameListFileName(archive_.Edition())) +
                         " beside the archive or here, or -n FILE): entries are named by number");
        }
    }
    showProgress_ = ProgressWanted(options.progress);
}

// Said once, so that a list that does not belong to the archive is seen at once.
void Session::NoteNameList(ListNote listNote) const {
    const std::size_t lines = names_->Count();
    const std::uint32_t entries = archive_.EntryCount();
    if (listNote == ListNote::OnlyMismatch && lines == entries) return;
    std::string note = "names from " + namesPath_ + " (" + Counted(lines, "line", "lines");
    if (lines < entries) {
        note += " for " + Counted(entries, "entry", "entries") + ": #" + std::to_string(lines) +
                (entries - lines == 1 ? "" : " to #" + std::to_string(entries - 1)) + " named by number";
    } else if (lines > entries) {
        note += " for " + Counted(entries, "entry", "entries") + ": the last " + std::to_string(lines - entries) +
                " name none";
    }
    output_.Note(note + ")");
}

EntryPath Session::PathOf(std::uint32_t entry) {
    try {
        return reader_.PathOf(entry, names_ ? &*names_ : nullptr);
    } catch (const ERangeError&) {
        return MacEntryPath(entry, ".xxx");  // a negative length: a full run never names it
    }
}

std::string Session::Displayed(const std::string& bytes) const {
    if (!encoding_.empty()) {
        if (auto converted = ConvertToUtf8(bytes, encoding_)) return *converted;
    }
    return bytes;
}

std::string Session::NameOf(std::uint32_t entry) { return Displayed(PathOf(entry).Display); }

ListedEntry Session::Named(std::uint32_t entry) {
    ListedEntry listed;
    listed.info.Number = entry;
    listed.path = PathOf(entry);
    listed.nameBytes = listed.path.Display;
    listed.name = Displayed(listed.nameBytes);
    listed.converted = !encoding_.empty() && listed.name != listed.nameBytes;
    return listed;
}

void Session::Describe(ListedEntry& listed, Flags flags) {
    const std::uint32_t entry = listed.info.Number;
    listed.info = archive_.Entry(entry);
    listed.validUtf8 = IsValidUtf8(listed.name);
    const std::string line = names_ && entry < names_->Count() ? names_->Line(entry) : "";
    if (listed.path.Safety != PathSafety::Safe) {
        listed.flags.push_back("unsafe");
        listed.unsafeLine = line;
    } else if (archive_.Edition() != Edition::EditionMacShareware) {
        listed.unwritable = UnwritableMessage(WrittenPath(listed), listed.converted, entry, line);
        if (!listed.unwritable.empty()) listed.flags.push_back("unwritable");
    }
    if (listed.info.Truncated) listed.flags.push_back("truncated");
    if (flags == Flags::All && Extents().OverlapOf(listed.info).Other != EntryExtents::None)
        listed.flags.push_back("overlaps");
}

const EntryExtents& Session::Extents() {
    std::call_once(extentsMade_, [this] { extents_ = std::make_unique<EntryExtents>(archive_); });
    return *extents_;
}

ListedEntry Session::Absent(std::uint32_t entry) {
    ListedEntry listed = Named(entry);
    listed.info = archive_.Entry(entry);
    listed.validUtf8 = IsValidUtf8(listed.name);
    return listed;
}

std::vector<ListedEntry> Session::Entries(Selection& selection, Flags flags) {
    std::vector<ListedEntry> entries;
    std::set<std::string> seen;
    const std::uint32_t count = archive_.EntryCount();
    for (std::uint32_t i = archive_.NextPresent(0); i < count; i = archive_.NextPresent(i + 1)) {
        // Names come from the list alone; only a selected entry's header is read.
        ListedEntry listed = Named(i);
        const bool dup = !seen.insert(listed.nameBytes).second;
        if (!selection.Selects(i, listed.name)) continue;
        Describe(listed, flags);
        if (dup) listed.flags.push_back("dup");
        entries.push_back(std::move(listed));
    }
    return entries;
}

bool Session::ReportUnmatched(const Selection& selection) const {
    auto unmatched = selection.Unmatched();
    const std::uint32_t count = archive_.EntryCount();
    for (const auto& pattern : unmatched) {
        std::string note = "nothing matches " + pattern.text;
        if (pattern.numbers && pattern.first >= count) note += ": " + TableSpan(count);
        else if (pattern.numbers) note += ": absent entries only";
        else if (pattern.anyFolder) note += " (a pattern matches the whole path: **/" + pattern.text + " would match)";
        output_.Note(note);
    }
    return !unmatched.empty();
}

}  // namespace quarrow::vdk
