// An archive file as an archive source.
#pragma once

#include <memory>

#include "platform/file_stream.h"
#include "quarrow/archive_source.h"

namespace quarrow {

class ArchiveFile : public ArchiveSource {
public:
    explicit ArchiveFile(std::unique_ptr<FileStream> file) : file_(std::move(file)), size_(file_->Size()) {}

    std::uint64_t Size() const noexcept override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept override {
        return file_->ReadAt(offset, destination, n);
    }
    FileStream& File() const noexcept { return *file_; }

private:
    std::unique_ptr<FileStream> file_;
    std::uint64_t size_;  // the archive does not change while it is open
};

}  // namespace quarrow
