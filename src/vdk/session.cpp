#include "session.h"

#include <filesystem>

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
    try {
        return Archive::OpenExplained(std::move(source), path);
    } catch (const ERangeError& failure) {
        throw CannotRun(failure.Message());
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
    : output_(output), archive_(OpenOrCannot(options.archive)), reader_(archive_) {
    if (!archive_.LayoutKnown()) throw CannotRun(Archive::LayoutUnknownMessage(options.archive));
    if (!options.encoding.empty() && !CharacterSetKnown(options.encoding))
        throw CannotRun("unknown character set " + options.encoding);
    std::optional<NameList> names;

    if (archive_.Edition() != Edition::EditionMacShareware) {
        std::optional<std::string> list = options.names.empty() ? DefaultList(options.archive, archive_.Edition())
                                                                : std::optional<std::string>(options.names);
        if (list) {
            try {
                names = NameList::LoadFromFile(*list);
            } catch (const EFOpenError&) {
                throw CannotRun(CannotOpenMessage("name list", *list));
            }
            namesPath_ = *list;
            NoteNameList(*names, listNote);
        } else {
            output_.Note("no name list (" + std::string(NameListFileName(archive_.Edition())) +
                         " beside the archive or here, or -n FILE): entries are named by number");
        }
    }
    showProgress_ = ProgressWanted(options.progress);
    listing_ = std::make_unique<ArchiveListing>(archive_, std::move(names), options.encoding);
}

// Said once, so that a list that does not belong to the archive is seen at once.
void Session::NoteNameList(const NameList& names, ListNote listNote) const {
    const std::size_t lines = names.Count();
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

std::vector<ListedEntry> Session::Entries(Selection& selection, Flags flags) {
    return listing_->Entries(
        [&](std::uint32_t entry, const std::string& name) { return selection.Selects(entry, name); },
        flags == Flags::All ? ArchiveListing::Overlaps::Find : ArchiveListing::Overlaps::Skip);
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
