// What every vdk command that reads an archive starts from: the open archive, its
// name list, the names' character set, the selection and the progress display.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "quarrow/quarrow.h"
#include "selection.h"

namespace quarrow::vdk {

struct CommonOptions {
    std::string archive;
    std::string names;     // -n/--names
    std::string encoding;  // --name-encoding
    bool quiet = false;
    std::string progress = "auto";
    std::vector<std::string> selects;
    std::vector<std::string> excludes;
    bool caseSensitive = false;
};

// A failure that keeps the command from running at all (exit status 2).
class CannotRun : public Failure {
public:
    explicit CannotRun(std::string message) : Failure("CannotRun", std::move(message)) {}
};

// "the table has 7 entries (#0 to #6)": what an entry number out of range is told.
std::string TableSpan(std::uint32_t count);

// "cannot open <what> <path>: <why, in the system's words>".
std::string CannotOpenMessage(const std::string& what, const std::string& path);

// "#N name": how reports and notes name an entry.
std::string EntryLabel(std::uint32_t number, std::string_view name);
inline std::string EntryLabel(const ListedEntry& entry) { return EntryLabel(entry.Info.Number, entry.Name); }

class Session {
public:
    // Opens the archive and finds the name list. Raises CannotRun for an archive
    // that cannot be opened or whose layout is not known, and for a name list or
    // character set that cannot be used.
    // Which name list is used is noted once; cat, whose output is one entry, notes
    // only a list that is shorter or longer than the table.
    enum class ListNote { Always, OnlyMismatch };
    Session(const CommonOptions& options, Output& output, ListNote listNote = ListNote::Always);

    const Archive& archive() const { return archive_; }
    EntryReader& reader() { return reader_; }
    Output& output() { return output_; }

    // The present entries in table order, selected, each with its name and flags.
    // Finding an overlap costs a search per entry: commands that show no flags
    // (test and extract find the overlaps as they verify) ask for the others alone.
    enum class Flags { All, WithoutOverlaps };
    std::vector<ListedEntry> Entries(Selection& selection, Flags flags = Flags::All);
    // An absent entry as listed, with the name its list line gives.
    ListedEntry Absent(std::uint32_t entry) { return listing_->Describe(entry); }
    // The name of present entry i as listed (no header is read for it).
    std::string NameOf(std::uint32_t entry) { return listing_->NameOf(entry); }
    // Notes a pattern that matched nothing; true if there was one.
    bool ReportUnmatched(const Selection& selection) const;
    bool ShowProgress() const { return showProgress_; }
    // True for a demo or PC entry that the name list has no line for (a list that
    // is there: without one every entry is named by number, as noted once).
    bool PastNameList(std::uint32_t entry) const { return listing_->PastNameList(entry); }
    std::size_t NameListLines() const { return listing_->Names() ? listing_->Names()->Count() : 0; }
    // The name list used, as found or given; empty when there is none.
    const std::string& NameListPath() const { return namesPath_; }
    // Where each entry's room ends, made once on first use, by whichever thread
    // asks first (extract's writers ask from several).
    const EntryExtents& Extents() { return listing_->Extents(); }

private:
    void NoteNameList(const NameList& names, ListNote listNote) const;

    Output& output_;
    Archive archive_;
    EntryReader reader_;
    std::string namesPath_;
    bool showProgress_ = false;
    std::unique_ptr<ArchiveListing> listing_;
};

}  // namespace quarrow::vdk
