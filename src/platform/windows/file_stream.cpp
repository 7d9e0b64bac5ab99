/*
 * Opens, reads, writes and resizes disk files through Win32 handles. The factories give back a
 * stream that owns its handle until the destructor closes it. Read, Write, Seek and SetSize work
 * at the handle's one file position, while ReadAt brings its own offset and CopyRangeTo builds on
 * it. Transfers return the count of bytes moved instead of raising; a failed Write also leaves an
 * errno number in failureCode_, which OutOfSpace reads.
 */
#include "platform/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <windows.h>

#include "platform/windows/win32_error.h"
#include "quarrow/failure.h"

namespace quarrow {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
// A Win32 transfer takes a 32-bit count, so larger requests are cut up: 2.5 GiB goes as 1 GiB, 1
// GiB and 0.5 GiB. Without the cap the cast to DWORD would drop the high bits.
constexpr DWORD kLargestTransfer = 1 << 30;

}  // namespace

// Must run before any other system call, which could replace the thread's last error. A code that
// ErrnoOfWin32 has no number for is stored as 0.
void FileStream::NoteFailure() noexcept { failureCode_ = ErrnoOfWin32(GetLastError()); }

bool FileStream::OutOfSpace() const noexcept { return failureCode_ == ENOSPC || failureCode_ == EFBIG; }

std::unique_ptr<FileStream> FileStream::OpenRead(const std::string& path, bool othersMayRead) {
    // The archive is opened with no sharing; a name list lets others read it too.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, othersMayRead ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken at once, before GetFileType or CloseHandle can change the last error. It stays 0 for a
    // handle that opened but is not a disk file, so that failure carries no number.
    int code = handle == INVALID_HANDLE_VALUE ? ErrnoOfWin32(GetLastError()) : 0;
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE) RaiseSystem<EFOpenError>(code, path, "Cannot open file " + path);
    return std::unique_ptr<FileStream>(new FileStream(reinterpret_cast<std::intptr_t>(handle), path));
}

// Puts into words why a path cannot be opened for reads by position; an empty result means that it
// opened here as a disk file.
std::string FileStream::WhyNotReadable(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // Asked first because CreateFileA, without backup semantics, refuses a folder with a plain
    // access error, which would hide the real cause.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder";
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Win32ErrorText(GetLastError());
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) return "it is a pipe or a device, not a file, and its bytes cannot be read by position";
    return {};
}

// Reads from front to back without seeking, so a pipe or a device works here, unlike in OpenRead.
std::string FileStream::ReadInOrder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    HANDLE handle = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                        ? INVALID_HANDLE_VALUE
                        : CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Raise<EFOpenError>("Cannot open file " + path);
    // Owns the handle from here on, so it is closed on return and also when appending raises.
    FileStream file(reinterpret_cast<std::intptr_t>(handle), path);
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    // A pipe whose writer is gone ends with ERROR_BROKEN_PIPE: its end, as a file's.
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const std::string_view piece(buffer, got);
        OrOutOfMemory([&] { text.append(piece); });
        // The piece with the zero byte is already appended whole, so the text may go on after that
        // byte.
        if (piece.find('\0') != std::string_view::npos) break;
    }
    return text;
}

// An existing file is emptied, and with no sharing nobody else can open it until the stream is
// closed.
std::unique_ptr<FileStream> FileStream::Create(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseSystem<EFCreateError>(ErrnoOfWin32(GetLastError()), path, "Cannot create file " + path);
    return std::unique_ptr<FileStream>(new FileStream(reinterpret_cast<std::intptr_t>(handle), path));
}

FileStream::~FileStream() { CloseHandle(Handle(handle_)); }

// A count below n means the end of the file or a failed read; the two are not told apart.
std::size_t FileStream::Read(void* destination, std::size_t n) noexcept {
    auto* bytes = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < n) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, kLargestTransfer));
        if (!ReadFile(Handle(handle_), bytes + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

std::size_t FileStream::Write(const void* source, std::size_t n) noexcept {
    const auto* bytes = static_cast<const char*>(source);
    std::size_t done = 0;
    while (done < n) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, kLargestTransfer));
        if (!WriteFile(Handle(handle_), bytes + done, want, &put, nullptr)) NoteFailure();
        // Ends the loop after a failure, and also after a call that succeeds without taking a
        // byte, which would otherwise repeat forever.
        if (put == 0) break;
        done += put;
    }
    return done;
}

// The offset travels with each call, so no seek comes first. The handle is synchronous, though, so
// the system still moves the file position past the bytes read.
std::size_t FileStream::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    auto* bytes = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < n) {
        OVERLAPPED at{};
        std::uint64_t position = offset + done;
        // The 64-bit position goes in two halves: 5 GiB is 0x140000000, giving Offset 0x40000000
        // and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, kLargestTransfer));
        if (!ReadFile(Handle(handle_), bytes + done, want, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

// Copies through one 256 KiB buffer to the destination's current position; 600 KiB goes as 256,
// 256 and 88. The result counts blocks written whole, so a block that was cut short is left out of
// it.
std::uint64_t FileStream::CopyRangeTo(FileStream& destination, std::uint64_t offset, std::uint64_t n) const noexcept {
    constexpr std::size_t kBlock = 256 * 1024;
    auto buffer = std::make_unique<char[]>(kBlock);
    std::uint64_t done = 0;
    while (done < n) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, kBlock));
        std::size_t got = ReadAt(offset + done, buffer.get(), want);
        if (got == 0 || destination.Write(buffer.get(), got) != got) break;
        done += got;
        // A short read means that the source ended or failed, so the bytes it gave are kept and no
        // further block is tried.
        if (got < want) break;
    }
    return done;
}

// A move by zero bytes from the current place reports the position without changing it.
std::uint64_t FileStream::Position() const noexcept {
    LARGE_INTEGER zero{}, position{};
    if (!SetFilePointerEx(Handle(handle_), zero, &position, FILE_CURRENT)) return 0;
    return static_cast<std::uint64_t>(position.QuadPart);
}

void FileStream::Seek(std::uint64_t position) noexcept {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN);
}

std::uint64_t FileStream::Size() const noexcept {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(Handle(handle_), &size)) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

void FileStream::SetSize(std::uint64_t size) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends at the file position, so the position has to move to the new
    // size and is put back afterwards.
    std::uint64_t position = Position();
    if (!SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(handle_))) {
        // Kept in a local because the message needs the same code after NoteFailure has run.
        DWORD code = GetLastError();
        NoteFailure();
        if (code == 0) Raise<EWin32Error>("A Win32 API function failed");
        Raise<EWin32Error>("Win32 Error.  Code: " + std::to_string(code) + ".\n" + Win32ErrorText(code));
    }
    // A position beyond the new end is pulled back to it: with the position at 500, a cut to 200
    // leaves 200, while growth to 800 leaves 500.
    Seek(std::min(position, size));
}

}  // namespace quarrow
