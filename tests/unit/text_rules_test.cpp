// The line rule of the name list and the path rules of this build.
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "quarrow/entry_paths.h"
#include "quarrow/name_list.h"

namespace quarrow {
namespace {

using namespace std::string_view_literals;
using Lines = std::vector<std::string>;

struct LinesCase {
    std::string_view text;
    // One element per line, without its line break; an empty list means the text has no line at
    // all, while {""} means one empty line.
    Lines lines;
};

class NameListLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(NameListLines, SplitByTheLineRule) { EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines); }

// CR LF, LF and CR each end a line, and CR LF counts once: "a\r\r\nb" is "a", then an empty line
// ended by the second CR with its LF, then "b". LF CR is two ends, so "a\n\rb" also has an empty
// middle line. An end at the very end of the text opens no further line. A NUL ends the whole
// text, so "a\n\0b\n" gives just "a"; those cases need the sv suffix, since a plain literal would
// already stop at the NUL. Blanks, tabs and a leading byte order mark stay in the line.
INSTANTIATE_TEST_SUITE_P(Rule, NameListLines,
                         ::testing::Values(LinesCase{"a\r\nb", {"a", "b"}}, LinesCase{"a\nb\n", {"a", "b"}},
                                           LinesCase{"a\rb", {"a", "b"}}, LinesCase{"a\n\rb", {"a", "", "b"}},
                                           LinesCase{"a\r\r\nb", {"a", "", "b"}}, LinesCase{"", {}},
                                           LinesCase{"\r\n", {""}}, LinesCase{"\n\n", {"", ""}},
                                           LinesCase{"a\0b"sv, {"a"}}, LinesCase{"a\n\0b\n"sv, {"a"}},
                                           LinesCase{"\0"sv, {}}, LinesCase{" a b \t\r\n\tc ", {" a b \t", "\tc "}},
                                           LinesCase{"\xEF\xBB\xBF"
                                                     "data\\x.dat",
                                                     {"\xEF\xBB\xBF"
                                                      "data\\x.dat"}}));

struct FolderCase {
    std::string_view archive;
    // The expected folder, with whatever path stood before the archive's name kept.
    std::string_view outputFolder;
};

class OutputFolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(OutputFolderRule, CutsTheLastExtension) {
    EXPECT_EQ(OutputFolderFor(std::string(GetParam().archive)), GetParam().outputFolder);
}

// Only a period after the last "/" counts: "/x.y/input" stays whole, while "D:\\x.y\\input" is a
// single name here and is cut at its one period, leaving "D:\\x". "input." loses just the period.
INSTANTIATE_TEST_SUITE_P(Posix, OutputFolderRule,
                         ::testing::Values(FolderCase{"/x/input.vdk", "/x/input"}, FolderCase{"input.vdk", "input"},
                                           FolderCase{"a.b.vdk", "a.b"}, FolderCase{"input.", "input"},
                                           FolderCase{"input", "input"}, FolderCase{"/x.y/input", "/x.y/input"},
                                           FolderCase{"x.y/input.vdk", "x.y/input"},
                                           // Backslash and colon are ordinary characters here.
                                           FolderCase{"D:\\x\\input.vdk", "D:\\x\\input"},
                                           FolderCase{"D:\\x.y\\input", "D:\\x"},
                                           // An empty folder would be the root: the current folder instead.
                                           FolderCase{".vdk", "."}, FolderCase{"dir/.vdk", "dir/"}));

// The list's backslashes turn into "/" first; the folder is then what precedes the last "/",
// without that "/", and is empty for a bare name.
TEST(NameListPaths, BackslashesBecomeSeparators) {
    EXPECT_EQ(NameListLineToRelativePath("a\\b\\c.dat"), "a/b/c.dat");
    EXPECT_EQ(FolderPart("a/b/c.dat"), "a/b");
    EXPECT_EQ(FolderPart("readme.txt"), "");
    EXPECT_EQ(FolderPart("/etc/x"), "/etc");
    EXPECT_EQ(JoinPath("out", "a/b.dat"), "out/a/b.dat");
}

}  // namespace
}  // namespace quarrow
