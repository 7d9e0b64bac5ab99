/*
 * Computes a named digest over bytes as they arrive, using libgcrypt. The constructor opens the
 * library's handle, Write adds bytes, Hex reads the result out and the destructor closes the
 * handle.
 */
#include "digest.h"

#include <gcrypt.h>

#include "text.h"

namespace quarrow::vdk {
namespace {

int Algorithm(const std::string& name) {
    if (name == "sha256") return GCRY_MD_SHA256;
    if (name == "sha1") return GCRY_MD_SHA1;
    if (name == "md5") return GCRY_MD_MD5;
    if (name == "crc32") return GCRY_MD_CRC32;
    // Marks an unknown name. The DigestSink constructor does not test for it, so callers ask
    // DigestKnown first.
    return GCRY_MD_NONE;
}

void Initialise() {
    static const bool ready = [] {
        // libgcrypt needs this call before its other functions; the static runs it once, even when
        // several threads arrive together.
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

}  // namespace

struct DigestSink::Handle {
    gcry_md_hd_t md = nullptr;
    int algorithm = GCRY_MD_NONE;
};

bool DigestKnown(const std::string& algorithm) { return Algorithm(algorithm) != GCRY_MD_NONE; }

DigestSink::DigestSink(const std::string& algorithm) : handle_(std::make_unique<Handle>()) {
    Initialise();
    handle_->algorithm = Algorithm(algorithm);
    gcry_md_open(&handle_->md, handle_->algorithm, 0);
}

DigestSink::~DigestSink() { gcry_md_close(handle_->md); }

void DigestSink::Write(const std::uint8_t* bytes, std::size_t n) { gcry_md_write(handle_->md, bytes, n); }

std::string DigestSink::Hex() {
    // Reading finishes the digest, so no Write may follow. The bytes belong to the handle and are
    // turned into text before it closes.
    const unsigned char* value = gcry_md_read(handle_->md, handle_->algorithm);
    unsigned int length = gcry_md_get_algo_dlen(handle_->algorithm);
    return vdk::Hex(std::string_view(reinterpret_cast<const char*>(value), length));
}

}  // namespace quarrow::vdk
