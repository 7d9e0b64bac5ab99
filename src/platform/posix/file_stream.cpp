/*
 * Wraps one POSIX descriptor per FileStream: the static openers make it, the methods work on it
 * and the destructor closes it. Read, Write and Seek share the descriptor's position, while ReadAt
 * takes its own offset and leaves that position where it was. The transfer loops retry after EINTR
 * and carry on after partial transfers, so their callers judge the outcome by comparing the
 * returned count with the one they asked for. Write, CopyRangeTo and SetSize also keep the
 * system's error in failureCode_, which OutOfSpace reads afterwards.
 */
#include "platform/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "quarrow/failure.h"

namespace quarrow {
namespace {

// The handle began as an int descriptor, so narrowing it back loses nothing.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// Call it straight after the failing system call: any later call may overwrite errno.
void FileStream::NoteFailure() noexcept { failureCode_ = errno; }

// Covers a full disk, a file-size limit and an exhausted quota, going by the latest failure noted.
bool FileStream::OutOfSpace() const noexcept {
    return failureCode_ == ENOSPC || failureCode_ == EFBIG || failureCode_ == EDQUOT;
}

std::unique_ptr<FileStream> FileStream::OpenRead(const std::string& path, bool /*othersMayRead: no share modes here*/) {
    // Not blocking: opening a FIFO would otherwise wait for a writer. A regular
    // file's reads ignore the flag.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Saved at once, because fstat and close below may change errno. It matters only when the open
    // itself failed.
    int code = errno;
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        code = S_ISDIR(info.st_mode) ? EISDIR : 0;  // a pipe or a device has no number of its own
        ::close(fd);
        // Sends a rejected descriptor, already closed, through the same raise as a failed open.
        fd = -1;
    }
    if (fd < 0) RaiseSystem<EFOpenError>(code, path, "Cannot open file " + path);
    return std::unique_ptr<FileStream>(new FileStream(fd, path));
}

// Makes the same checks as OpenRead but answers in words instead of raising. An empty result means
// that the path opened as a regular file.
std::string FileStream::WhyNotReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    const int statted = ::fstat(fd, &info);
    const int error = errno;
    ::close(fd);
    // Tested before the file type, since info is still all zeros when fstat fails.
    if (statted != 0) return std::strerror(error);
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is a pipe or a device, not a file, and its bytes cannot be read by position";
    return {};
}

std::string FileStream::ReadInOrder(const std::string& path) {
    // Without O_NONBLOCK, unlike OpenRead: pipes are accepted here, and both the open and the
    // reads should wait for the writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int code = errno;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        RaiseSystem<EFOpenError>(fd < 0 ? code : EISDIR, path, "Cannot open file " + path);
    }
    // Owns the descriptor from here on, so it is closed even if growing the text raises.
    FileStream file(fd, path);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::string_view piece(buffer, static_cast<std::size_t>(got));
        OrOutOfMemory([&] { text.append(piece); });
        // A NUL byte ends the reading, but the piece that holds it stays whole in the text, bytes
        // after the NUL included. This also stops an endless source such as /dev/zero after one
        // piece.
        if (piece.find('\0') != std::string_view::npos) break;
    }
    return text;
}

std::unique_ptr<FileStream> FileStream::Create(const std::string& path) {
    // An existing file loses its contents here, at the open. The process's umask narrows the 0666.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RaiseSystem<EFCreateError>(errno, path, "Cannot create file " + path);
    return std::unique_ptr<FileStream>(new FileStream(fd, path));
}

FileStream::~FileStream() { ::close(Fd(handle_)); }

std::size_t FileStream::Read(void* destination, std::size_t n) noexcept {
    auto* bytes = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(Fd(handle_), bytes + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t FileStream::Write(const void* source, std::size_t n) noexcept {
    const auto* bytes = static_cast<const char*>(source);
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(Fd(handle_), bytes + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) NoteFailure();
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

namespace {

#ifdef __EMSCRIPTEN__
// The browser's pread keeps only the offset's low 32 bits, as a signed number, so
// a read at 2 GiB or beyond fails; its seek takes the whole offset. A seek, a read
// and a seek back are one positioned read while no other read comes between them.
std::mutex positionedReads;

ssize_t ReadAtOffset(int fd, char* into, std::size_t n, std::uint64_t offset) {
    std::lock_guard<std::mutex> hold(positionedReads);
    const off_t was = ::lseek(fd, 0, SEEK_CUR);
    if (was < 0 || ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return -1;
    const ssize_t got = ::read(fd, into, n);
    ::lseek(fd, was, SEEK_SET);
    return got;
}
#else
// pread neither uses nor moves the shared position, so no lock is needed here.
ssize_t ReadAtOffset(int fd, char* into, std::size_t n, std::uint64_t offset) {
    return ::pread(fd, into, n, static_cast<off_t>(offset));
}
#endif

}  // namespace

std::size_t FileStream::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    auto* bytes = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < n) {
        // Both pointer and offset advance by what has arrived: if 10 bytes are wanted at 100 and 4
        // come, the next call asks for 6 at 104.
        ssize_t got = ReadAtOffset(Fd(handle_), bytes + done, n - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Writes at the destination's current position and advances it, while the source's position stays
// as it was. The result is the number of bytes copied, less than n when the source ends early or a
// transfer fails.
std::uint64_t FileStream::CopyRangeTo(FileStream& destination, std::uint64_t offset, std::uint64_t n) const noexcept {
    std::uint64_t done = 0;
#ifndef __EMSCRIPTEN__  // the browser's file system has no copy between files
    while (done < n) {
        // The system call advances this local copy instead of the source's own position. It is
        // worked out afresh from done on each round.
        auto from = static_cast<off_t>(offset + done);
        ssize_t copied = ::copy_file_range(Fd(handle_), &from, Fd(destination.handle_), nullptr,
                                           static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1 << 30)), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0) destination.NoteFailure();
        if (copied <= 0) break;
        done += static_cast<std::uint64_t>(copied);
    }
#endif
    if (done == n) return done;
    // Where the system cannot copy between these files, the bytes pass through here.
    constexpr std::size_t kBlock = std::size_t{64} * 1024;
    // The fallback resumes at done rather than at the start: copy_file_range has already moved the
    // destination's position past those bytes.
    auto buffer = std::make_unique<char[]>(kBlock);
    while (done < n) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, kBlock));
        std::size_t got = ReadAt(offset + done, buffer.get(), want);
        if (got == 0 || destination.Write(buffer.get(), got) != got) break;
        done += got;
        // ReadAt comes back short only at the end of the source or on an error, so another round
        // would bring nothing.
        if (got < want) break;
    }
    return done;
}

std::uint64_t FileStream::Position() const noexcept {
    off_t position = ::lseek(Fd(handle_), 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

void FileStream::Seek(std::uint64_t position) noexcept { ::lseek(Fd(handle_), static_cast<off_t>(position), SEEK_SET); }

std::uint64_t FileStream::Size() const noexcept {
    struct stat info {};
    if (::fstat(Fd(handle_), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

// The position does not move with the size: after cutting 100 bytes to 40 with the position at
// 100, the next Write still lands at 100 and leaves a gap of zeros unless Seek comes first.
void FileStream::SetSize(std::uint64_t size) {
    int result;
    do {
        result = ::ftruncate(Fd(handle_), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        NoteFailure();
        int code = errno;
        Raise<EOSError>("System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code));
    }
}

}  // namespace quarrow
