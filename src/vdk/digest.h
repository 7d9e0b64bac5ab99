// Digests of entries' bytes, for manifests.
#pragma once

#include <memory>
#include <string>

#include "quarrow/byte_sink.h"

namespace quarrow::vdk {

// "sha256", "sha1", "md5" or "crc32".
bool DigestKnown(const std::string& algorithm);

class DigestSink : public ByteSink {
public:
    explicit DigestSink(const std::string& algorithm);
    ~DigestSink() override;

    void Write(const std::uint8_t* bytes, std::size_t n) override;
    // Lower-case hexadecimal.
    std::string Hex();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace quarrow::vdk
