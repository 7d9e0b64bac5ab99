// A file opened for reading (the archive, a name list) or created for writing
// (an output file). Positions are 64-bit, so every offset below 4 GiB is reachable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarrow {

class FileStream {
public:
    // An existing regular file, read-only, shared with nobody or (othersMayRead)
    // with readers only, where the system has share modes. Raises EFOpenError
    // "Cannot open file %s".
    static std::unique_ptr<FileStream> OpenRead(const std::string& path, bool othersMayRead = false);
    // Why OpenRead fails for the path, in the system's words ("No such file or
    // directory"), or "it is a folder", or that it is no regular file (a pipe, a
    // FIFO, a device), whose bytes cannot be read by position. Empty when it opens.
    static std::string WhyNotReadable(const std::string& path);
    // Every byte of a file, read from its start to its end as it comes, so that a
    // pipe or a FIFO gives them too (a list from a shell's <(...)); reading stops at
    // a NUL, where a list's text ends. Raises EFOpenError "Cannot open file %s" for
    // what cannot be opened and for a folder.
    static std::string ReadInOrder(const std::string& path);
    // Creates the file or empties an existing one, for reading and writing.
    // Raises EFCreateError "Cannot create file %s". The failures of the three
    // carry the system's error number (Failure::SystemCode).
    static std::unique_ptr<FileStream> Create(const std::string& path);

    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Reads up to n bytes at the position and returns how many arrived. Fewer than n
    // means the end of the file was reached (or the read failed); never raises.
    std::size_t Read(void* destination, std::size_t n) noexcept;
    // Writes n bytes at the position and returns how many were written; never raises.
    std::size_t Write(const void* source, std::size_t n) noexcept;
    // Reads up to n bytes at `offset`, leaving the position alone; safe from several
    // threads at once. Returns how many arrived; never raises.
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept;
    // Copies n bytes from `offset` of this file to the destination's position,
    // advancing the destination only, without passing them through the program where
    // the system allows. Returns how many were copied; never raises.
    std::uint64_t CopyRangeTo(FileStream& destination, std::uint64_t offset, std::uint64_t n) const noexcept;
    std::uint64_t Position() const noexcept;
    // Moves to an absolute position; a position past the end makes reads deliver nothing.
    void Seek(std::uint64_t position) noexcept;
    std::uint64_t Size() const noexcept;
    // Cuts the file or extends it with zero bytes. Raises the platform's system error.
    void SetSize(std::uint64_t size);

    const std::string& Path() const noexcept { return path_; }
    // The system's handle, for the platform layer's own use (the mount passes
    // ranges of the file to the kernel by it).
    std::intptr_t NativeHandle() const noexcept { return handle_; }
    // True when the last write, copy or size change that failed did so because the
    // disk is full (or the process may write no larger file).
    bool OutOfSpace() const noexcept;
    // The error number (errno's numbering, on Windows too) of the last write, copy
    // or size change that failed; 0 when none has.
    int FailureCode() const noexcept { return failureCode_; }

private:
    friend class FolderHandle;  // creates files inside a folder it holds open
    FileStream(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void NoteFailure() noexcept;

    std::intptr_t handle_;
    std::string path_;
    int failureCode_ = 0;
};

}  // namespace quarrow
