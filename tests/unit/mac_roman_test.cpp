// The built-in Mac Roman table against the system's own, where it has one.
#include <gtest/gtest.h>

#include "platform/charset.h"
#include "platform/mac_roman.h"

namespace quarrow {
namespace {

TEST(MacRoman, EveryByteConvertsAsTheSystemConvertsIt) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    const std::string converted = MacRomanToUtf8(every);
    EXPECT_EQ(MacRomanToUtf8("\x80\xA5 \xDB\xF0"), "\xC3\x84\xE2\x80\xA2 \xE2\x82\xAC\xEE\x80\x9E");
    EXPECT_EQ(MacRomanToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
#ifndef _WIN32
    // The GNU C library has MACINTOSH itself: the table must be its table.
    const std::optional<std::string> system = ConvertToUtf8(every, "MACINTOSH");
    ASSERT_TRUE(system.has_value());
    EXPECT_EQ(converted, *system);
#endif
}

TEST(MacRoman, ItsNamesInAnyCase) {
    for (const char* name : {"MACINTOSH", "macintosh", "Mac", "CSMACINTOSH"}) EXPECT_TRUE(NamesMacRoman(name)) << name;
    for (const char* name : {"MACROMANIA", "MA", "", "MAC-UK", "CP1252"}) EXPECT_FALSE(NamesMacRoman(name)) << name;
}

}  // namespace
}  // namespace quarrow
