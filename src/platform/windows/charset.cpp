/*
 * Converts text from a named character set to UTF-8, going through UTF-16 with the Windows code
 * page functions. Both public functions get their page number from CodePage, where 0 means the
 * name was not understood.
 */
#include "platform/charset.h"

#include <algorithm>
#include <cctype>
#include <windows.h>

namespace quarrow {
namespace {

// Code page numbers by the names people give them.
UINT CodePage(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    struct Named {
        const char* name;
        UINT page;
    };
    static const Named kNames[] = {
        {"UTF-8", CP_UTF8},     {"UTF8", CP_UTF8},     {"SHIFT_JIS", 932}, {"SJIS", 932},
        {"GBK", 936},           {"GB2312", 936},       {"BIG5", 950},      {"EUC-KR", 949},
        {"KOI8-R", 20866},      {"ISO-8859-1", 28591}, {"LATIN1", 28591},  {"ISO-8859-2", 28592},
        {"ISO-8859-15", 28605}, {"MACINTOSH", 10000},  {"MAC", 10000},     {"ASCII", 20127}};
    for (const Named& named : kNames)
        if (name == named.name) return named.page;
    // "windows-1252" is in capitals by now and loses its prefix, leaving "1252".
    for (const char* prefix : {"WINDOWS-", "CP", "IBM"}) {
        std::string p(prefix);
        if (name.compare(0, p.size(), p) == 0) name = name.substr(p.size());
    }
    // The limit of five digits keeps stoul within range, and a bare "CP" ends here as empty.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 5) return 0;
    return static_cast<UINT>(std::stoul(name));
}

}  // namespace

bool CharsetKnown(const std::string& charset) {
    UINT page = CodePage(charset);
    return page != 0 && (page == CP_UTF8 || IsValidCodePage(page));
}

std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& charset) {
    UINT page = CodePage(charset);
    if (page == 0) return std::nullopt;
    // MultiByteToWideChar fails on a length of 0, so empty input is answered before it.
    if (bytes.empty()) return std::string();
    // The first call only measures. With MB_ERR_INVALID_CHARS, bytes that are invalid in the page
    // give nullopt instead of replacement characters.
    int wide =
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), text.data(), wide);
    int narrow = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

}  // namespace quarrow
