// The Windows path rules, tested here on every build.
#include "platform/windows_path_rules.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

// Shift-JIS lead bytes, the double-byte code page these tests stand in for.
bool ShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

struct RuleCase {
    std::string_view path;
    // What is left of the path: the part before the extension in one suite, the folder in the
    // other.
    std::string_view result;
};

// The lead-byte test is handed in as a function, so double-byte paths can be checked whatever code
// page the machine uses.
class WindowsExtensionRule : public ::testing::TestWithParam<RuleCase> {};
TEST_P(WindowsExtensionRule, CutsAtTheLastPeriodBeforeAnySeparator) {
    EXPECT_EQ(WindowsRemoveExtension(GetParam().path, ShiftJisLead), GetParam().result);
}
// Backslash and colon end the search for a period, but "/" does not: "D:/x.y/input" is cut inside
// its folder and leaves "D:/x". The literals are split after \x5C because a following "a" would be
// read as another hex digit.
INSTANTIATE_TEST_SUITE_P(Table, WindowsExtensionRule,
                         ::testing::Values(RuleCase{"D:\\x\\input.vdk", "D:\\x\\input"}, RuleCase{"a.b.vdk", "a.b"},
                                           RuleCase{".vdk", ""}, RuleCase{"D:\\x.y\\input", "D:\\x.y\\input"},
                                           RuleCase{"D:/x.y/input", "D:/x"}, RuleCase{"C:input", "C:input"},
                                           RuleCase{"C:.vdk", "C:"},
                                           // 0x83 0x5C is one character: its trail byte is no backslash.
                                           RuleCase{"x.y\x83\x5C"
                                                    "a",
                                                    "x"},
                                           RuleCase{"x.y\x83\x5C", "x"}));

TEST(WindowsExtensionRule, WithoutADoubleByteCodePageTheSameByteIsABackslash) {
    // With no lead-byte function, 0x5C is a separator after the last period, so there is no
    // extension to cut and the path comes back unchanged.
    EXPECT_EQ(WindowsRemoveExtension("x.y\x83\x5C"
                                     "a"),
              "x.y\x83\x5C"
              "a");
}

// Shares RuleCase with the extension suite; here the result is the folder part.
class WindowsFolderRule : public ::testing::TestWithParam<RuleCase> {};
TEST_P(WindowsFolderRule, KeepsWhatNamesARoot) {
    EXPECT_EQ(WindowsFolderPart(GetParam().path, ShiftJisLead), GetParam().result);
}
// The separator before the name is dropped unless the folder would lose its meaning: "\\" and
// "C:\\" keep it, and "C:" keeps its colon. In "a\\\\b" the last separator follows another one, so
// both stay. "/" does not separate here, which is why "a/b/c.dat" has no folder yet "x/y\\z.dat"
// has "x/y".
INSTANTIATE_TEST_SUITE_P(Table, WindowsFolderRule,
                         ::testing::Values(RuleCase{"data\\maps\\one.dat", "data\\maps"}, RuleCase{"readme.txt", ""},
                                           RuleCase{"a/b/c.dat", ""}, RuleCase{"x/y\\z.dat", "x/y"},
                                           RuleCase{"\\rooted.txt", "\\"}, RuleCase{"C:\\drive.txt", "C:\\"},
                                           RuleCase{"C:relative.txt", "C:"}, RuleCase{"a\\\\b", "a\\\\"},
                                           RuleCase{"\x83\x5C"
                                                    "file",
                                                    ""},
                                           RuleCase{"dir\\\x83\x5C"
                                                    "file",
                                                    "dir"}));

TEST(WindowsDeviceNames, WithAnyExtensionAndCase) {
    // The part before the first period decides: "nul.tar.gz" is NUL. A space before that period
    // does not hide the name, as "aux .dat" shows.
    for (const char* name :
         {"CON", "con", "Prn.txt", "AUX", "nul.tar.gz", "COM1", "com9.bin", "LPT1", "lpt9", "aux .dat"})
        EXPECT_TRUE(WindowsDeviceName(name)) << name;
    // The whole stem must match, and COM and LPT need exactly one digit from 1 to 9: COM0, COM10
    // and a bare LPT are ordinary names.
    for (const char* name : {"CONSOLE", "COM0", "COM10", "LPT", "null", "xcon", "", "..", "c0n"})
        EXPECT_FALSE(WindowsDeviceName(name)) << name;
}

TEST(WindowsComponents, SplitAtEitherSeparatorButNotInsideADoubleByteCharacter) {
    using Parts = std::vector<std::string>;
    // Empty and "." components are dropped, so a leading or doubled separator leaves no trace in
    // the list.
    EXPECT_EQ(WindowsPathComponents("\\abs\\.\\x//y.txt"), Parts({"abs", "x", "y.txt"}));
    EXPECT_EQ(WindowsPathComponents("a\x83\x5C"
                                    "b\\c",
                                    ShiftJisLead),
              Parts({"a\x83\x5C"
                     "b",
                     "c"}));
    // Without the lead-byte function the trail byte splits the character, and 0x83 is left alone
    // at the end of the first component.
    EXPECT_EQ(WindowsPathComponents("a\x83\x5C"
                                    "b\\c"),
              Parts({"a\x83", "b", "c"}));
    EXPECT_TRUE(WindowsPathComponents("\\.\\").empty());
}

// The name a file would get: empty where the path ends in a separator (a folder).
TEST(WindowsComponents, TheLastComponentIsWhatFollowsTheLastSeparator) {
    EXPECT_EQ(WindowsLastComponent("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(WindowsLastComponent("escape\\"), "");
    EXPECT_EQ(WindowsLastComponent("x /"), "");
    // Unlike WindowsPathComponents, a final "." is kept here.
    EXPECT_EQ(WindowsLastComponent("a\\."), ".");
    // 0x5C belongs to the character, so the name runs to the end; in the next check the same byte
    // is a separator and the name is empty.
    EXPECT_EQ(WindowsLastComponent("a\x83\x5C", ShiftJisLead), "a\x83\x5C");
    EXPECT_EQ(WindowsLastComponent("a\x83\x5C"), "");
}

// Names made of nothing but periods and spaces count once they hold two periods or more, even
// apart as in ". .". One period, any other character or an empty name does not: "a.." and " ."
// both pass as fine.
TEST(WindowsComponents, DotsAndSpacesThatTheSystemTrimsToTheFolderAbove) {
    for (std::string_view up : {"..", ".. ", ". .", "...", ". . ."}) EXPECT_TRUE(WindowsLeavesFolder(up)) << up;
    for (std::string_view fine : {".", " .", "..a", "a..", ".hidden", ""})
        EXPECT_FALSE(WindowsLeavesFolder(fine)) << fine;
}

}  // namespace
}  // namespace quarrow
