#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "archive/layout.h"
#include "pack/base_archive.h"
#include "pack/grouped_notes.h"
#include "pack/spill_sink.h"
#include "pack/window_encoder.h"
#include "platform/file_owner.h"
#include "platform/file_stream.h"
#include "quarrow/entry_paths.h"
#include "quarrow/failure.h"
#include "quarrow/file_sink.h"
#include "quarrow/ordered_work.h"
#include "quarrow/pack.h"
#include "quarrow/wording.h"

namespace quarrow {
namespace {

using layout::kLargestArchive;
using layout::kLargestMacEntry;

// An entry's encoding waits for its turn in memory up to this size, beyond it in a
// temporary file beside the archive.
constexpr std::size_t kEncodingInMemory = std::size_t{4} * 1024 * 1024;

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
    if (bigEndian) layout::StoreBigEndian32(value, bytes.data() + at);
    else layout::StoreLittleEndian32(value, bytes.data() + at);
}

// A file of the writer's own beside the archive, removed with it.
struct TemporaryFile {
    explicit TemporaryFile(std::string name) : path(std::move(name)) {}
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(path), ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::string path;
};

std::unique_ptr<BaseArchive> OpenBase(const PackOptions& options) {
    auto base = std::make_unique<BaseArchive>(options.BasePath);
    if (base->Opened().Edition() != options.Edition)
        Raise<EPackError>(options.BasePath + " is a " + std::string(EditionName(base->Opened().Edition())) +
                          " archive, not one of the edition asked for");
    return base;
}

class Writer {
public:
    Writer(const PackOptions& options, std::vector<PlannedEntry> entries)
        : options_(options), entries_(std::move(entries)), mac_(options.Edition == Edition::EditionMacShareware) {
        if (!options_.BasePath.empty()) base_ = OpenBase(options_);
    }

    PackSummary Write(FileStream& out) {
        if (options_.Edition == Edition::EditionDemo && layout::CountLooksLikeAnIdentifier(entries_.size())) {
            std::size_t asked = entries_.size();
            while (layout::CountLooksLikeAnIdentifier(entries_.size())) entries_.push_back({});
            summary_.Notes.push_back("absent entries were added: a demo table of " + std::to_string(asked) +
                                     " entries reads as another edition");
        }
        const std::size_t slotSize = mac_ ? layout::kMacPairSize : layout::kWordSize;
        const std::uint64_t headSize = layout::TableStart(options_.Edition) + std::uint64_t{slotSize} * entries_.size();
        if (headSize > kLargestArchive) Raise<EPackError>("the table alone would reach 4 GiB");
        head_.assign(static_cast<std::size_t>(headSize), 0);
        if (mac_) {
            PutWord(head_, 0, layout::kMacSharewareId, true);
            PutWord(head_, 4, static_cast<std::uint32_t>(entries_.size()), true);
        } else {
            if (options_.Edition != Edition::EditionDemo)
                PutWord(head_, 0, static_cast<std::uint32_t>(options_.Edition), false);
            PutWord(head_, layout::TableStart(options_.Edition) - 4, static_cast<std::uint32_t>(entries_.size()),
                    false);
        }

        if (!options_.Compress) RefuseWhatCannotFit(headSize);
        out.Seek(headSize);
        position_ = headSize;
        // A few runs ahead per thread keep every thread busy while the writer waits
        // for a long one, and bound the memory held. Small entries go in runs, so
        // that handing them out does not cost more than encoding them.
        const std::size_t ahead = 2 * std::size_t{std::max(1u, options_.Threads)};
        auto report = [&] {
            StopIfAsked();
            if (options_.Progress) options_.Progress(summary_.UnpackedBytes, written_);
        };
        const std::vector<std::size_t> runs = Runs();
        InOrder<RunBytes>(
            runs.size() - 1, options_.Threads, ahead,
            [&](std::size_t run) {
                RunBytes prepared;
                try {
                    for (std::size_t i = runs[run]; i < runs[run + 1]; ++i) prepared.entries.push_back(Prepare(i));
                } catch (...) {
                    prepared.failure = std::current_exception();  // raised once the entries before it are written
                }
                return prepared;
            },
            [&](std::size_t run, RunBytes& prepared) {
                for (std::size_t k = 0; k < prepared.entries.size(); ++k) {
                    StopIfAsked();
                    WriteEntry(out, runs[run] + k, prepared.entries[k]);
                    ++written_;
                    report();
                }
                if (prepared.failure) std::rethrow_exception(prepared.failure);
            },
            report);
        CopyPending(out);
        out.Seek(0);
        Put(out, head_.data(), head_.size());
        GroupNotes(summary_.Notes, " is extracted as ", "files are extracted under other names");
        summary_.Entries = entries_.size();
        summary_.ArchiveBytes = position_;
        return summary_;
    }

private:
    // What an entry puts in the archive: its encoding, or (stored, and Mac) the
    // file's bytes, which are copied from the file when the entry's turn comes and
    // are never held.
    struct EntryBytes {
        std::unique_ptr<SpillSink> stream;
        std::uint32_t size = 0;
        bool compressed = false;
        std::string source;                        // the file a stored or Mac entry is copied from
        std::optional<BaseArchive::Bytes> copied;  // or the base archive's bytes
        std::unique_ptr<TemporaryFile> decoded;    // a base entry decoded to be packed again
    };

    struct RunBytes {
        std::vector<EntryBytes> entries;  // the run's first entries, in order
        std::exception_ptr failure;       // what preparing the next one raised
    };

    // The size of an entry's file, as the plan found it or (where it did not say) as
    // it is now; 0 for none.
    static std::uint64_t SourceSize(const PlannedEntry& entry) {
        if (!entry.Present || entry.Source.empty()) return 0;
        if (entry.Size) return *entry.Size;
        std::error_code error;
        const std::uint64_t size = std::filesystem::file_size(std::filesystem::path(entry.Source), error);
        return error ? 0 : size;
    }

    // Where each run of entries starts: up to 64 entries of up to 1 MiB of files.
    // One thread hands nothing out: each entry is written as soon as it is encoded.
    std::vector<std::size_t> Runs() const {
        return RunStarts(entries_.size(), options_.Threads > 1 ? 64 : 1, std::uint64_t{1} << 20,
                         [&](std::size_t i) { return SourceSize(entries_[i]); });
    }

    // Runs on any thread: reads only the entry's own file (a window at a time) or
    // its base entry.
    EntryBytes Prepare(std::size_t i) const {
        const PlannedEntry& entry = entries_[i];
        if (!entry.Present) return {};
        EntryBytes prepared;
        if (entry.Base != NoEntry && base_) {
            if (auto bytes = base_->Copyable(entry.Base, options_.BaseChecked)) {
                if (entry.Source.empty() ||
                    base_->SameAs(entry.Base, *FileStream::OpenRead(entry.Source, /*othersMayRead=*/true))) {
                    prepared.copied = bytes;
                    prepared.size = bytes->size;
                    return prepared;
                }
            } else if (entry.Source.empty()) {
                // Its contents depend on what comes before it in the base: decoded
                // once, then packed like a file.
                prepared.decoded =
                    std::make_unique<TemporaryFile>(options_.OutputPath + ".partial." + std::to_string(i) + ".entry");
                FileSink sink(prepared.decoded->path);
                base_->Read(entry.Base, sink);
            }
        }
        prepared.source = prepared.decoded ? prepared.decoded->path : entry.Source;
        auto file = FileStream::OpenRead(prepared.source, /*othersMayRead=*/true);
        const std::uint64_t largest = mac_ ? kLargestMacEntry : layout::kLargestUnpackedSize;
        if (file->Size() > largest) TooLarge(i, prepared.source, file->Size(), largest);
        prepared.size = static_cast<std::uint32_t>(file->Size());
        if (!mac_ && options_.Compress && prepared.size > 0) {
            // An entry that does not shrink is stored: its encoding stops as soon as it cannot.
            encoding::InputWindow input(*file, prepared.size, encoding::EncoderWindowBytes(options_.Level));
            auto stream =
                std::make_unique<SpillSink>(options_.OutputPath + ".partial." + std::to_string(i), options_.OutputPath,
                                            kEncodingInMemory, prepared.size, options_.StopRequested);
            if (encoding::EncodeWithin(input, options_.Level, prepared.size - std::size_t{1}, *stream)) {
                prepared.stream = std::move(stream);
                prepared.compressed = true;
            }
        }
        return prepared;
    }

    void WriteEntry(FileStream& out, std::size_t i, const EntryBytes& prepared) {
        const std::size_t slot =
            layout::TableStart(options_.Edition) + i * (mac_ ? layout::kMacPairSize : layout::kWordSize);
        const PlannedEntry& entry = entries_[i];
        if (!entry.Present) {
            // Absent: a Mac pair of size 0 at the next entry's offset, or the no-entry marker.
            if (mac_) PutWord(head_, slot, static_cast<std::uint32_t>(position_), true);
            else PutWord(head_, slot, NoEntry, false);
            return;
        }
        summary_.Present += 1;
        summary_.UnpackedBytes += prepared.size;
        if (!prepared.copied) summary_.Packed.push_back(static_cast<std::uint32_t>(i));
        const auto offset = static_cast<std::uint32_t>(position_);

        if (mac_) {
            PutWord(head_, slot, offset, true);
            // The size only marks the entry present: its extent runs to the next offset,
            // so an empty file keeps a size of 1 and still comes back empty.
            PutWord(head_, slot + 4, std::max<std::uint32_t>(1, prepared.size), true);
            if (prepared.copied) return CopyFromBase(out, *prepared.copied);
            auto file = FileStream::OpenRead(prepared.source, /*othersMayRead=*/true);
            std::uint8_t first[4] = {};
            file->ReadAt(0, first, sizeof first);
            std::string expected =
                std::to_string(i) + GuessExtension(static_cast<std::uint32_t>(i), first, prepared.size);
            if (!prepared.decoded && std::filesystem::path(entry.Source).filename().string() != expected)
                summary_.Notes.push_back((entry.Label.empty() ? entry.Source : entry.Label) + " is extracted as " +
                                         expected);
            CopyStored(out, *file, prepared.size);
            return;
        }

        PutWord(head_, slot, offset, false);
        if (prepared.copied) return CopyFromBase(out, *prepared.copied);  // its header with it
        std::uint32_t header = prepared.size | (prepared.compressed ? layout::kCompressedFlag : 0);
        std::uint8_t headerBytes[4];
        layout::StoreLittleEndian32(header, headerBytes);
        Append(out, headerBytes, sizeof headerBytes);
        if (prepared.compressed) AppendEncoding(out, *prepared.stream);
        else CopyStored(out, *FileStream::OpenRead(prepared.source, /*othersMayRead=*/true), prepared.size);
    }

    // An entry's bytes as they lie in the base, copied by the system where it can.
    // Entries that lie one after another there go in one copy, made when a write
    // of anything else comes: an update of one file is mostly such copies.
    void CopyFromBase(FileStream& out, const BaseArchive::Bytes& bytes) {
        ++summary_.Copied;
        if (position_ + bytes.length > kLargestArchive) Raise<EPackError>("the archive would reach 4 GiB");
        if (pending_.length > 0 && pending_.offset + pending_.length == bytes.offset) {
            pending_.length += bytes.length;
        } else {
            CopyPending(out);
            pending_ = bytes;
        }
        position_ += bytes.length;
    }

    void CopyPending(FileStream& out) {
        if (pending_.length == 0) return;
        const BaseArchive::Bytes copy = pending_;
        pending_ = {};
        if (base_->CopyTo(copy, out) != copy.length)
            CannotWrite(out, "cannot copy from the archive " + options_.BasePath + " to " + options_.OutputPath);
    }

    void AppendEncoding(FileStream& out, const SpillSink& stream) {
        CopyPending(out);
        if (position_ + stream.Size() > kLargestArchive) Raise<EPackError>("the archive would reach 4 GiB");
        if (stream.CopyTo(out) != stream.Size()) {
            CannotWrite(out, "cannot write " + options_.OutputPath);
        }
        position_ += stream.Size();
    }

    // The file's first `size` bytes, copied by the system where it can.
    void CopyStored(FileStream& out, const FileStream& file, std::uint32_t size) {
        CopyPending(out);
        if (position_ + size > kLargestArchive) Raise<EPackError>("the archive would reach 4 GiB");
        std::uint64_t done = 0;
        while (done < size) {
            const std::uint64_t copied = file.CopyRangeTo(out, done, size - done);
            if (copied == 0) break;
            done += copied;
        }
        if (done < size) {
            if (file.Size() < size) Raise<EPackError>(file.Path() + " changed while it was packed");
            CannotWrite(out, "cannot write " + options_.OutputPath);
        }
        position_ += size;
    }

    void StopIfAsked() const {
        if (options_.StopRequested && options_.StopRequested()) Raise<PackStopped>(options_.OutputPath);
    }

    // Stored entries keep their size, so an archive too large for the format is
    // known before anything is read.
    void RefuseWhatCannotFit(std::uint64_t headSize) const {
        std::uint64_t total = headSize;
        for (const auto& entry : entries_) {
            if (!entry.Present) continue;
            total += SourceSize(entry) + (mac_ ? 0 : layout::kEntryHeaderSize);
        }
        if (total > kLargestArchive) Raise<EPackError>("the archive would reach 4 GiB");
    }

    [[noreturn]] static void TooLarge(std::size_t i, const std::string& source, std::uint64_t size,
                                      std::uint64_t largest) {
        Raise<EPackError>("entry " + std::to_string(i) + " (" + source + ") is too large for the archive: " +
                          std::to_string(size) + " bytes, at most " + std::to_string(largest));
    }

    void Append(FileStream& out, const std::uint8_t* bytes, std::size_t n) {
        if (position_ + n > kLargestArchive) Raise<EPackError>("the archive would reach 4 GiB");
        CopyPending(out);
        Put(out, bytes, n);
        position_ += n;
    }

    // Failures name the archive, never its temporary name, which is gone by then.
    void Put(FileStream& out, const std::uint8_t* bytes, std::size_t n) const {
        if (out.Write(bytes, n) == n) return;
        CannotWrite(out, "cannot write " + options_.OutputPath);
    }

    // A full disk is said to be one; another refusal in the system's words.
    [[noreturn]] void CannotWrite(const FileStream& out, const std::string& what) const {
        const int code = out.FailureCode();
        if (out.OutOfSpace())
            RaiseSystem<EDiskFull>(code, options_.OutputPath, "Disk full writing " + options_.OutputPath);
        RaiseSystem<EPackError>(code, options_.OutputPath, what + SystemReasonText(code));
    }

    const PackOptions& options_;
    std::unique_ptr<BaseArchive> base_;
    std::vector<PlannedEntry> entries_;
    const bool mac_;
    std::vector<std::uint8_t> head_;
    std::uint64_t position_ = 0;
    BaseArchive::Bytes pending_;  // base bytes to copy before the next write
    std::size_t written_ = 0;
    PackSummary summary_;
};

// The file that `path` names once every symbolic link on the way to it is
// followed (a missing target included); `path` itself when it is no link.
std::string FinalTarget(const std::string& path) {
    std::filesystem::path at(path);
    std::error_code error;
    // A bounded walk: a loop of links ends where the system would refuse it too.
    for (int links = 0; links < 40 && std::filesystem::is_symlink(at, error); ++links) {
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();
}

}  // namespace

void UseBase(const PackOptions& options, PackPlan& plan) {
    const std::unique_ptr<BaseArchive> base = OpenBase(options);
    const std::uint32_t count = base->Opened().EntryCount();
    for (std::size_t i = 0; i < plan.Entries.size() && i < count; ++i) {
        if (plan.Entries[i].Present && base->Opened().IsPresent(static_cast<std::uint32_t>(i)))
            plan.Entries[i].Base = static_cast<std::uint32_t>(i);
    }
}

PackSummary WriteArchive(const PackOptions& options, const PackPlan& plan) {
    // Through a symbolic link the archive it leads to is replaced, not the link.
    const std::string target = FinalTarget(options.OutputPath);
    const std::string temporary = target + ".partial";
    PackSummary summary;
    try {
        std::unique_ptr<FileStream> out;
        try {
            out = FileStream::Create(temporary);
        } catch (const EFCreateError& failure) {
            RaiseSystem<EPackError>(failure.SystemCode(), options.OutputPath,
                                    "cannot create " + options.OutputPath + " (nor a temporary file beside it)" +
                                        SystemReasonText(failure.SystemCode()));
        }
        summary = Writer(options, plan.Entries).Write(*out);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(temporary), ignored);
        throw;
    }
    std::error_code error;
    // An archive replaced keeps its rights and its owner, as an edit in place would.
    if (std::filesystem::exists(std::filesystem::path(target), error)) TakeOwnerAndMode(temporary, target);
    std::filesystem::rename(std::filesystem::path(temporary), std::filesystem::path(target), error);
    if (error) {
        std::filesystem::remove(std::filesystem::path(temporary), error);
        Raise<EPackError>("cannot move the archive into place as " + options.OutputPath);
    }
    summary.Notes.insert(summary.Notes.begin(), plan.Notes.begin(), plan.Notes.end());
    return summary;
}

}  // namespace quarrow
