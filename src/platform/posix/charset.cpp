/*
 * Converts text to UTF-8 through iconv, with the built-in Mac Roman table as the fallback when
 * iconv_open refuses the name. Both functions try iconv first, so a name that CharsetKnown accepts
 * takes the same route in ConvertToUtf8.
 */
#include "platform/charset.h"

#include <cerrno>
#include <iconv.h>

#include "platform/mac_roman.h"

namespace quarrow {
namespace {

// iconv_open's failure value, which the interface defines as (iconv_t)-1.
bool Failed(iconv_t converter) {
    return converter == reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

bool CharsetKnown(const std::string& charset) {
    iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
    if (Failed(converter)) return NamesMacRoman(charset);
    ::iconv_close(converter);
    return true;
}

std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& charset) {
    iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
    if (Failed(converter)) {
        if (NamesMacRoman(charset)) return MacRomanToUtf8(bytes);
        return std::nullopt;
    }
    // Room for four bytes out per byte in plus 16, so 10 bytes get 56; running out makes iconv
    // return -1, which counts as failure.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    std::size_t result = ::iconv(converter, &in, &inLeft, &to, &outLeft);
    // The second call, without input, writes whatever a stateful character set still holds back.
    bool complete = result != static_cast<std::size_t>(-1) &&
                    ::iconv(converter, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!complete || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace quarrow
