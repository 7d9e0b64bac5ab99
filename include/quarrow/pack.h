// Writing an archive from a folder of files and a name list, in the layout of the
// demo, PC shareware, PC retail or Mac shareware edition, so that a full extraction
// gives exactly those files again.
//
// Planning decides which file each table entry comes from (or which entry of an
// older archive, copied as it lies) and collects notes for the user (a missing file leaves its entry absent, a Mac file
// whose name an extraction would not give back). Entries are read and encoded side by side on as many threads as asked,
// a few at a time, and written in table order. Writing goes to a temporary file beside the target, renamed into place
// once complete; on any failure the temporary file is removed and an existing archive is left as it was. Failures raise
// EPackError (and EFOpenError for an input file that cannot be read).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quarrow/archive.h"
#include "quarrow/edition.h"
#include "quarrow/failure.h"
#include "quarrow/lz_encoder.h"
#include "quarrow/name_list.h"

namespace quarrow {

struct PackOptions {
    quarrow::Edition Edition = quarrow::Edition::EditionPcRetail;
    std::string InputFolder;
    std::string ListPath;  // empty: Mac shareware entries are found by their numbers
    // The list's bytes, when given rather than read from ListPath (which then only
    // names it in notes).
    std::optional<std::string> ListText;
    // The character set of the list's lines. Each is then looked for under the UTF-8
    // name that an extraction with the same character set gives it; a line not valid
    // in it, under its bytes. Empty: the lines' bytes as they are.
    std::string NameEncoding;
    // The archive to write. An archive it replaces keeps its mode and, where the
    // system allows, its owner; a symbolic link here keeps leading to the archive,
    // which is the file replaced.
    std::string OutputPath;
    bool Compress = true;  // demo and PC editions; an entry that does not shrink is stored
    CompressionLevel Level = CompressionLevel::Fast;
    // Entries are read and encoded on this many threads and written in table
    // order: the archive is the same for any number.
    unsigned Threads = 1;
    // If set, told the input bytes and the entries written so far, on the calling
    // thread: after each entry, and about ten times a second while it waits for one.
    std::function<void(std::uint64_t bytes, std::size_t entries)> Progress;
    // If set, asked between entries and while an entry is encoded; once it says
    // true, the run ends: the temporary files are removed and PackStopped is raised.
    std::function<bool()> StopRequested;
    // An archive of the same edition to copy entries from (see PlannedEntry::Base);
    // it may be OutputPath itself, which is replaced only once the new one is complete.
    std::string BasePath;
    // The caller has checked every base entry the plan copies (as vdk test checks
    // them) and names only sound ones: they are not decoded again to be copied.
    bool BaseChecked = false;
};

struct PlannedEntry {
    PlannedEntry() = default;
    PlannedEntry(bool present, std::string source, std::uint32_t base = NoEntry)
        : Present(present), Source(std::move(source)), Base(base) {}

    bool Present = false;
    std::string Source;  // the file in the input folder; empty: the base entry
    // An entry of the base archive: copied as it lies, without decoding, where its
    // bytes alone give exactly its contents, and, when Source is set too, only
    // where they are the file's; decoded and encoded again where Source is empty
    // and they do not.
    std::uint32_t Base = NoEntry;
    // How notes name the file, where Source is no name its writer knows it by (bytes
    // staged in a temporary file); empty: Source.
    std::string Label;
    // Source's size when the plan found it, so that packing need not ask again
    // before it reads the file; unknown: asked then.
    std::optional<std::uint64_t> Size;
};

struct PackPlan {
    std::vector<PlannedEntry> Entries;
    std::vector<std::string> Notes;
    // The entries whose list line is not empty but names no file: left absent, as
    // the format allows, but most often a list in another character set or a
    // folder that is not the one meant. Each has its note among the others.
    std::vector<std::uint32_t> Missing;
    // A character set in which some of those lines name files that are there
    // (their lines are no UTF-8): the one to read the list in, most likely.
    std::string SuggestedEncoding;
    // The entries that have a file (or a base entry).
    std::size_t Present() const noexcept {
        std::size_t present = 0;
        for (const PlannedEntry& entry : Entries) present += entry.Present;
        return present;
    }
};

struct PackSummary {
    std::size_t Entries = 0;
    std::size_t Present = 0;
    std::size_t Copied = 0;             // entries copied from the base archive as they lie
    std::vector<std::uint32_t> Packed;  // the entries packed from files (not copied), in table order
    std::uint64_t UnpackedBytes = 0;
    std::uint64_t ArchiveBytes = 0;
    std::vector<std::string> Notes;
};

// Raises EPackError for a missing input folder, an unsafe line or an entry with
// more than one candidate file.
PackPlan PlanEntries(const PackOptions& options);

// Notes for the files in the input folder that no entry of the plan takes (the
// name list itself aside), in path order: "FILE is left out: ...", FILE as the
// input folder's path names it.
std::vector<std::string> LeftOutNotes(const PackOptions& options, const PackPlan& plan);

// A name list for a demo or PC archive of every file below `folder`: a line a file,
// in the byte order of their paths, its folders joined by backslashes as the
// game's own lists join them.
NameList NameListForFolder(const std::string& folder);

// What `vdk pack` does before it writes, for every program that packs a folder:
// the plan with the notes for the files that no entry takes. A plan in which no
// entry has a file is refused with NothingToPack, which carries the notes.
PackPlan PlanPack(const PackOptions& options);

// An EPackError with what was found before the refusal, for the caller to tell first.
class PackRefusal : public EPackError {
public:
    PackRefusal(std::string message, std::vector<std::string> notes)
        : EPackError(std::move(message)), notes_(std::move(notes)) {}
    const std::vector<std::string>& Notes() const noexcept { return notes_; }

private:
    std::vector<std::string> notes_;
};

// "no file to pack in FOLDER: no archive written", with the plan's notes.
class NothingToPack : public PackRefusal {
public:
    using PackRefusal::PackRefusal;
};

// EPackError "stopped: OUTPUT was not written", raised once
// PackOptions::StopRequested says so.
class PackStopped : public EPackError {
public:
    explicit PackStopped(const std::string& archivePath) : EPackError("stopped: " + archivePath + " was not written") {}
};

// Raises EPackError for an entry or an archive the format cannot hold.
PackSummary WriteArchive(const PackOptions& options, const PackPlan& plan);

// Marks each entry of the plan whose number the base archive (options.BasePath)
// has as its entry of that number, so that WriteArchive copies the ones whose
// files are unchanged. Raises EPackError for a base that cannot be read or is of
// another edition.
void UseBase(const PackOptions& options, PackPlan& plan);

}  // namespace quarrow
