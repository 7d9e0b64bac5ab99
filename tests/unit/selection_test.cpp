// Selection reads patterns as people write paths for tar, rsync and .gitignore.
#include "quarrow/selection.h"

#include <gtest/gtest.h>

#include "quarrow/failure.h"

namespace quarrow::testing {
namespace {

struct SelectCase {
    const char* pattern;
    const char* path;
    bool selected;
};

class PatternsAsWritten : public ::testing::TestWithParam<SelectCase> {};

TEST_P(PatternsAsWritten, SelectWhatTarAndGitignoreWould) {
    const SelectCase& c = GetParam();
    Selection selection({c.pattern}, {}, false);
    EXPECT_EQ(selection.Selects(0, c.path), c.selected) << c.pattern << " against " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternsAsWritten,
    ::testing::Values(
        // No "/": a name at any depth, a file's or a folder's.
        SelectCase{"*.bak", "maps/old/north.bak", true}, SelectCase{"*.bak", "north.bak", true},
        SelectCase{"north.map", "data/maps/north.map", true}, SelectCase{"maps", "data/maps/north.map", true},
        SelectCase{"*.bak", "north.bak.txt", false}, SelectCase{"nor", "data/north.map", false},
        // A "/" inside holds it to the top; a folder's path takes what is below it.
        SelectCase{"maps/*.map", "maps/north.map", true}, SelectCase{"maps/*.map", "data/maps/north.map", false},
        SelectCase{"data/maps", "data/maps/deep/north.map", true}, SelectCase{"data/maps/", "data/maps", false},
        SelectCase{"data/maps/", "data/maps/north.map", true},
        // A leading "/" or "./" holds it to the top; "\" is "/", as in the lists.
        SelectCase{"/readme.txt", "readme.txt", true}, SelectCase{"/readme.txt", "docs/readme.txt", false},
        SelectCase{"./maps", "maps/north.map", true}, SelectCase{"maps\\north.map", "maps/north.map", true},
        SelectCase{".\\maps\\*", "maps/north.map", true},
        // "**" keeps its meaning; "*" alone and "." take everything.
        SelectCase{"maps/**", "maps/a/b/c.map", true}, SelectCase{"**/north.map", "north.map", true},
        SelectCase{"*", "a/b/c", true}, SelectCase{".", "a/b", true}, SelectCase{"./", "a", true}));

TEST(Selection, ExcludesFollowTheSameRuleAndNumbersStayNumbers) {
    Selection selection({"maps/**"}, {"*.bak"}, false);
    EXPECT_TRUE(selection.Selects(0, "maps/north.map"));
    EXPECT_FALSE(selection.Selects(1, "maps/old/north.bak"));
    Selection numbers({"#2-3"}, {"#3"}, false);
    EXPECT_FALSE(numbers.Selects(1, "a"));
    EXPECT_TRUE(numbers.Selects(2, "a"));
    EXPECT_FALSE(numbers.Selects(3, "a"));
    EXPECT_THROW(Selection({"#x"}, {}, false), EBadArgument);
}

TEST(Selection, APatternHeldToTheTopSaysWhatWouldMatchBelow) {
    Selection selection({"/north.map", "nothing.txt"}, {}, false);
    EXPECT_FALSE(selection.Selects(0, "maps/north.map"));
    EXPECT_EQ(selection.UnmatchedNotes(1),
              (std::vector<std::string>{"nothing matches /north.map (held to the top folder: north.map would match "
                                        "below it)",
                                        "nothing matches nothing.txt"}));
}

}  // namespace
}  // namespace quarrow::testing
