#include "quarrow/file_sink.h"

#include "io/archive_file.h"
#include "io/file_handles.h"
#include "quarrow/failure.h"

namespace quarrow {

FileSink::FileSink(const std::string& path) : file_(new Handle{FileStream::Create(path)}), path_(path) {}
FileSink::FileSink(std::unique_ptr<Handle> file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
FileSink::~FileSink() = default;

void FileSink::Write(const std::uint8_t* bytes, std::size_t n) {
    if (file_->Stream->Write(bytes, n) != n) RaiseWriteError();
    written_ += n;
}

void FileSink::Extend(std::uint64_t n) {
    // Setting the size extends the file with zeros without writing them.
    file_->Stream->SetSize(written_ + n);
    written_ += n;
    // The next write must land behind the zeros: after 10 bytes and an Extend of 5, at 15.
    file_->Stream->Seek(written_);
}

void FileSink::CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n) {
    if (const auto* archive = dynamic_cast<const ArchiveFile*>(&source)) {
        if (archive->File().CopyRangeTo(*file_->Stream, offset, n) != n) RaiseWriteError();
        // Counted only on this direct path; the base class copies through Write, which counts for
        // itself.
        written_ += n;
        return;
    }
    ByteSink::CopyFrom(source, offset, n);
}

void FileSink::Close() noexcept { file_.reset(); }

std::unique_ptr<FileSink::Handle> FileSink::ReleaseFile() noexcept { return std::move(file_); }

void FileSink::RaiseWriteError() const {
    RaiseSystem<EWriteError>(file_ ? file_->Stream->FailureCode() : 0, path_, "Cannot write file " + path_);
}

}  // namespace quarrow
