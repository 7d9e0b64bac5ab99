// The archive as a byte source and an output file as a byte sink.
#pragma once

#include <memory>
#include <string>

#include "extract/byte_stream.h"
#include "platform/file_stream.h"

namespace quarrow {

class ArchiveSource : public ByteSource {
public:
    explicit ArchiveSource(FileStream& archive) : archive_(archive) {}
    std::size_t Read(std::uint8_t* destination, std::size_t n) override { return archive_.Read(destination, n); }

private:
    FileStream& archive_;
};

// A newly created output file. A write that fails or falls short (a full disk)
// raises EWriteError "Cannot write file %s".
class OutputFile : public ByteSink {
public:
    // Raises EFCreateError "Cannot create file %s".
    explicit OutputFile(const std::string& path) : file_(FileStream::Create(path)) {}

    void Write(const std::uint8_t* bytes, std::size_t n) override;
    void SetSize(std::uint64_t size) override;
    // Appends n bytes straight from the archive's position (which the archive holds).
    void CopyFrom(FileStream& archive, std::uint64_t n);
    void Close() { file_.reset(); }

private:
    [[noreturn]] void RaiseWriteError();

    std::unique_ptr<FileStream> file_;
};

}  // namespace quarrow
