/*
 * Opens the archive with the name source the options ask for, and passes a command's Selection
 * between the listing and the notes. Entries has to run before ReportUnmatched, because the
 * matches are recorded in the Selection while entries are chosen.
 */
#include "session.h"

#include "progress_line.h"
#include "standard_files.h"

namespace quarrow::vdk {
namespace {

ArchiveOptions OptionsOf(const CommonOptions& options) {
    ArchiveOptions opening;
    // Three cases: "-" reads the list here and passes its text, another value passes a path, and
    // an empty one leaves Names at its default.
    if (IsStandardStream(options.names)) {
        opening.Names = NamesFrom::Text;
        opening.NameListText = ListFromStandardInput("-n");
        opening.NameListFile = kStandardInputName;
    } else if (!options.names.empty()) {
        opening.Names = NamesFrom::File;
        opening.NameListFile = options.names;
    }
    opening.NameEncoding = options.encoding;
    return opening;
}

}  // namespace

Session::Session(const CommonOptions& options, Output& output, ListNote listNote) : output_(output) {
    // Checked before OptionsOf runs, so a missing archive argument fails without reading standard
    // input.
    if (options.archive.empty()) throw CannotRun("no archive given (see vdk --help)");
    opened_ = std::make_unique<OpenedArchive>(options.archive, OptionsOf(options));
    // Said once, so that a list that does not belong to the archive is seen at once.
    if (auto note = opened_->NameListNote("-n FILE", listNote == ListNote::OnlyMismatch)) output_.Note(*note);
    showProgress_ = ProgressWanted(options.progress, options.quiet);
}

std::vector<ListedEntry> Session::Entries(Selection& selection, Flags flags) {
    return opened_->Select(selection,
                           flags == Flags::All ? ArchiveListing::Overlaps::Find : ArchiveListing::Overlaps::Skip);
}

bool Session::ReportUnmatched(const Selection& selection) const {
    const std::vector<std::string> notes = selection.UnmatchedNotes(archive().EntryCount());
    for (const std::string& note : notes) output_.Note(note);
    return !notes.empty();
}

}  // namespace quarrow::vdk
