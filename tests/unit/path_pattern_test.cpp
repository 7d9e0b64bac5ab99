// The patterns that select entries, and the UTF-8 rules they and the listings
// stand on.
#include "quarrow/path_pattern.h"

#include <string>

#include <gtest/gtest.h>

#include "quarrow/utf8.h"

namespace quarrow::testing {
namespace {

struct PatternCase {
    const char* pattern;
    const char* path;
    bool caseSensitive;
    bool matches;
};

class PathPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PathPatterns, MatchAsTheProgramsSelect) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(GlobMatch(c.pattern, c.path, c.caseSensitive), c.matches) << c.pattern << " against " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathPatterns,
    ::testing::Values(
        // "*" stays within a folder, "**" crosses them, and "**/" may stand for none.
        PatternCase{"*.map", "harbour.map", false, true}, PatternCase{"*.map", "maps/harbour.map", false, false},
        PatternCase{"**/*.map", "maps/harbour.map", false, true}, PatternCase{"**/*.map", "harbour.map", false, true},
        PatternCase{"data/**", "data/maps/ridge.map", false, true},
        PatternCase{"data/*", "data/maps/ridge.map", false, false},
        // "?" and "[...]" take one character: a whole UTF-8 sequence, never "/".
        PatternCase{"caf?.txt", "caf\xC3\xA9.txt", false, true}, PatternCase{"a?b", "a/b", false, false},
        PatternCase{"[a-c]x", "bx", false, true}, PatternCase{"[!a-c]x", "bx", false, false},
        PatternCase{"[^a-c]x", "dx", false, true}, PatternCase{"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", false, true},
        // An unclosed "[" is an ordinary character.
        PatternCase{"a[b", "a[b", false, true},
        // ASCII folds unless asked not to; other letters never do.
        PatternCase{"README.TXT", "readme.txt", false, true}, PatternCase{"README.TXT", "readme.txt", true, false},
        PatternCase{"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, false},
        // A name that is no UTF-8 is matched a byte at a time.
        PatternCase{"?x", "\xFFx", false, true}));

TEST(Utf8, OnlyValidSequencesCountAndEachOtherByteIsReplaced) {
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"));
    for (const std::string invalid :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"})
        EXPECT_FALSE(IsValidUtf8(invalid)) << invalid;
    // Every byte outside a valid sequence is one U+FFFD.
    EXPECT_EQ(ReplaceInvalidUtf8("a\xE2\x82z"), "a\xEF\xBF\xBD\xEF\xBF\xBDz");
    std::size_t length = 0;
    EXPECT_EQ(CodePointAt("\xE2\x82\xAC", 0, length), 0x20ACu);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(CodePointAt("\xFF", 0, length), 0xFFu);
    EXPECT_EQ(length, 1u);
}

}  // namespace
}  // namespace quarrow::testing
