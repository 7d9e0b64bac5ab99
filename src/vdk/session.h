// What every vdk command that reads an archive starts from: the library's opened
// archive (its name list, the names' character set, the listing and the readers),
// the selection's notes and the progress display, told on vdk's standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "quarrow/quarrow.h"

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

using quarrow::EntryLabel;
inline std::string EntryLabel(const ListedEntry& entry) { return EntryLabel(entry.Info.Number, entry.Name); }

class Session {
public:
    // Opens the archive and finds the name list; the library's failures (an archive
    // or list that cannot be opened, an unknown layout or character set) end the
    // command with status 2. Which name list is used is noted once; cat, whose
    // output is one entry, notes only a list that is shorter or longer than the table.
    enum class ListNote { Always, OnlyMismatch };
    Session(const CommonOptions& options, Output& output, ListNote listNote = ListNote::Always);

    OpenedArchive& opened() { return *opened_; }
    const Archive& archive() const { return opened_->Archive(); }
    Output& output() { return output_; }

    // The present entries in table order, selected, each with its name and flags.
    // Finding an overlap costs a search per entry: commands that show no flags
    // (test and extract find the overlaps as they verify) ask for the others alone.
    enum class Flags { All, WithoutOverlaps };
    std::vector<ListedEntry> Entries(Selection& selection, Flags flags = Flags::All);
    // An absent entry as listed, with the name its list line gives.
    ListedEntry Absent(std::uint32_t entry) { return opened_->Listing().Describe(entry); }
    // The name of present entry i as listed (no header is read for it).
    std::string NameOf(std::uint32_t entry) { return opened_->Listing().NameOf(entry); }
    // Notes each pattern that matched nothing; true if there was one.
    bool ReportUnmatched(const Selection& selection) const;
    bool ShowProgress() const { return showProgress_; }
    // The name list used, as found or given; empty when there is none.
    const std::string& NameListPath() const { return opened_->NameListPath(); }
    std::size_t NameListLines() const { return opened_->NameListLines(); }
    // Where each entry's room ends, made once on first use, by whichever thread asks first.
    const EntryExtents& Extents() { return opened_->Extents(); }

private:
    Output& output_;
    std::unique_ptr<OpenedArchive> opened_;
    bool showProgress_ = false;
};

}  // namespace quarrow::vdk
