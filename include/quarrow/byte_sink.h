// Where an entry's bytes go: a file, a pipe, memory, a digest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow {

class ArchiveSource;

class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Appends n bytes. A sink that cannot take them raises.
    virtual void Write(const std::uint8_t* bytes, std::size_t n) = 0;
    // Appends n zero bytes, through Write by default.
    virtual void WriteZeros(std::uint64_t n);
    // Appends the n zero bytes that make a decoded entry up to its unpacked size. By
    // default WriteZeros; a file sets its size instead (its failure is the system's).
    virtual void Extend(std::uint64_t n) { WriteZeros(n); }
    // Appends n bytes of `source` from `offset`, all of which the source holds. By
    // default through Write; a file may have the system copy them.
    virtual void CopyFrom(const ArchiveSource& source, std::uint64_t offset, std::uint64_t n);
    // False for a sink to which only the count of bytes matters: a producer may then
    // hand it any bytes of the right count (Extend), instead of making them.
    virtual bool NeedsTheBytes() const { return true; }
};

// Throws away what it is given and counts it.
class CountingSink : public ByteSink {
public:
    void Write(const std::uint8_t*, std::size_t n) override { Count += n; }
    void WriteZeros(std::uint64_t n) override { Count += n; }
    void Extend(std::uint64_t n) override { Count += n; }
    void CopyFrom(const ArchiveSource&, std::uint64_t, std::uint64_t n) override { Count += n; }
    bool NeedsTheBytes() const override { return false; }

    std::uint64_t Count = 0;
};

}  // namespace quarrow
