/*
 * Opens an existing archive and tells, for an entry, which byte range can be copied as it lies,
 * what it decodes to and whether that equals a given file. Copyable works out the range, and
 * CopyTo has the archive's own file stream copy it. Decoding goes through a pool of readers: a
 * call takes one out under the mutex, uses it unlocked and puts it back, so that calls running at
 * once don't share a reader.
 */
#include "pack/base_archive.h"

#include <algorithm>
#include <cstring>

#include "archive/layout.h"
#include "io/archive_file.h"
#include "platform/file_stream.h"
#include "quarrow/failure.h"

namespace quarrow {
namespace {

Archive OpenBase(const std::string& path, const FileStream*& file) {
    try {
        auto source = std::make_unique<ArchiveFile>(FileStream::OpenRead(path, /*othersMayRead=*/true));
        // The pointer is taken before the move empties `source`; it stays usable only as long as
        // the opened archive keeps that source.
        file = &source->File();
        return Archive::Open(std::move(source));
    } catch (const Failure& failure) {
        Raise<EPackError>("cannot read the archive " + path + ": " + failure.Message());
    }
}

// Compares what it is given with the file's bytes from its start.
class ComparingSink : public ByteSink {
public:
    explicit ComparingSink(const FileStream& file) : file_(file) {}

    void Write(const std::uint8_t* bytes, std::size_t n) override {
        // After the first difference later writes are ignored. A write of 150000 bytes is compared
        // in steps of 65536, 65536 and 18928.
        while (n > 0 && same_) {
            const std::size_t take = std::min(n, sizeof buffer_);
            same_ = file_.ReadAt(at_, buffer_, take) == take && std::memcmp(buffer_, bytes, take) == 0;
            at_ += take;
            bytes += take;
            n -= take;
        }
    }
    // A file longer than what was written matches in every comparison, so the position must also
    // have reached its end.
    bool Same() const { return same_ && at_ == file_.Size(); }

private:
    const FileStream& file_;
    std::uint64_t at_ = 0;
    bool same_ = true;
    std::uint8_t buffer_[64 * 1024] = {};
};

}  // namespace

// `file_` is declared before `archive_`, so its null initializer has run by the time OpenBase sets
// it; the other order would wipe the pointer. `extents_` needs the opened archive and comes last.
BaseArchive::BaseArchive(const std::string& path) : archive_(OpenBase(path, file_)), extents_(archive_) {}

BaseArchive::~BaseArchive() = default;

std::unique_ptr<EntryReader> BaseArchive::TakeReader() const {
    {
        std::lock_guard<std::mutex> hold(readersLock_);
        if (!readers_.empty()) {
            auto reader = std::move(readers_.back());
            readers_.pop_back();
            return reader;
        }
    }
    return std::make_unique<EntryReader>(archive_);
}

void BaseArchive::GiveBack(std::unique_ptr<EntryReader> reader) const {
    std::lock_guard<std::mutex> hold(readersLock_);
    readers_.push_back(std::move(reader));
}

std::optional<BaseArchive::Bytes> BaseArchive::Copyable(std::uint32_t entry, bool checked) const {
    if (entry >= archive_.EntryCount() || !archive_.IsPresent(entry)) return std::nullopt;
    const EntryInfo info = archive_.Entry(entry);
    if (info.Truncated || info.NegativeLength) return std::nullopt;
    if (!checked) {
        // A reader whose read was cut short by an exception is not given back.
        std::unique_ptr<EntryReader> reader = TakeReader();
        const std::vector<EntryProblem> problems = reader->ReadAndCheck(info, extents_);
        GiveBack(std::move(reader));
        for (const EntryProblem& problem : problems)
            if (problem.Kind != "overlaps") return std::nullopt;
    }
    Bytes bytes{info.Offset, 0, static_cast<std::uint32_t>(info.Size)};
    switch (info.Method) {
    case EntryMethod::Raw: bytes.length = info.Size; break;
    case EntryMethod::Stored: bytes.length = layout::kEntryHeaderSize + info.Size; break;
    // With an offset of 1000 and room ending at 1500, 500 bytes are copied, whatever the decoded
    // size is.
    case EntryMethod::Lz: bytes.length = extents_.End(entry) - info.Offset; break;  // the stream ends with its room
    case EntryMethod::Absent: return std::nullopt;
    }
    return bytes;
}

void BaseArchive::Read(std::uint32_t entry, ByteSink& sink) const {
    std::unique_ptr<EntryReader> reader = TakeReader();
    reader->Read(entry, sink);
    GiveBack(std::move(reader));
}

bool BaseArchive::SameAs(std::uint32_t entry, const FileStream& file) const {
    if (entry >= archive_.EntryCount() || !archive_.IsPresent(entry)) return false;
    const EntryInfo info = archive_.Entry(entry);
    // Differing sizes settle the answer without decoding anything.
    if (info.NegativeLength || info.Size != file.Size()) return false;
    ComparingSink compare(file);
    Read(entry, compare);
    return compare.Same();
}

std::uint64_t BaseArchive::CopyTo(const Bytes& bytes, FileStream& out) const {
    return file_->CopyRangeTo(out, bytes.offset, bytes.length);
}

}  // namespace quarrow
