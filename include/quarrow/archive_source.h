// Where an archive's bytes come from.
//
// Reads are positioned, never sequential, so one source may serve several readers
// on several threads at once. A read past the end delivers fewer bytes or none;
// that is the format's normal case (entries and tables may reach past the end),
// never a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quarrow {

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;

    virtual std::uint64_t Size() const noexcept = 0;
    // Reads up to n bytes at `offset` and returns how many arrived: fewer only where
    // the source ends. Never raises; safe to call from several threads at once.
    virtual std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept = 0;
};

// An archive file, opened read-only: on Windows shared with nobody while it is
// open, as a full run opens it, or (othersMayRead) with other readers, so that
// several programs may read one archive at once. Raises EFOpenError "Cannot open
// file %s" with the path as given.
std::unique_ptr<ArchiveSource> OpenArchiveFile(const std::string& path, bool othersMayRead = false);

// Bytes in memory that the caller keeps alive as long as the source.
class MemoryArchiveSource : public ArchiveSource {
public:
    explicit MemoryArchiveSource(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    std::uint64_t Size() const noexcept override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept override;

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace quarrow
