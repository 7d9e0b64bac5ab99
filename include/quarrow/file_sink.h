// An output file as a byte sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quarrow/byte_sink.h"

namespace quarrow {

class FileSink : public ByteSink {
public:
    // Creates the file or empties an existing one. Raises EFCreateError
    // "Cannot create file %s" with the path as given.
    explicit FileSink(const std::string& path);
    ~FileSink() override;

    // A write that fails or falls short (a full disk) raises EWriteError
    // "Cannot write file %s".
    void Write(const std::uint8_t* bytes, std::size_t n) override;
    // Extends the file by setting its size; a failure raises the system's error
    // (EOSError on POSIX, EWin32Error on Windows).
    void Extend(std::uint64_t n) override;
    // Lets the system copy between the files where it can.
    void CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n) override;

    const std::string& Path() const noexcept { return path_; }
    void Close() noexcept;

    // The open file (the library's own; opaque here).
    struct Handle;

protected:
    // A file that is already open; `path` names it in messages.
    FileSink(std::unique_ptr<Handle> file, std::string path);
    Handle* File() const noexcept { return file_.get(); }
    std::unique_ptr<Handle> ReleaseFile() noexcept;
    // Raised for a write or copy that fails or falls short.
    [[noreturn]] virtual void RaiseWriteError() const;

private:
    std::unique_ptr<Handle> file_;
    std::string path_;
    std::uint64_t written_ = 0;
};

}  // namespace quarrow
