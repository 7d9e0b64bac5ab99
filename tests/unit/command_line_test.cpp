/*
 * Pins down how a command line is split into arguments. Each table case asks CommandLineArgument
 * for argument 1 and compares the text; the separate test below covers argument 0, later arguments
 * and an index past the end. An empty string stands for a missing argument throughout.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

struct SplitCase {
    std::string_view commandLine;
    std::string argumentOne;
};

class CommandLineSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplitting, GivesArgumentOne) {
    EXPECT_EQ(CommandLineArgument(GetParam().commandLine, 1), GetParam().argumentOne);
}

using namespace std::string_view_literals;

// Control characters separate arguments just as a space does, while bytes such as 0xE9 belong to
// the text. The sv suffix keeps an embedded NUL inside the view, so those cases show that a NUL
// ends the line even within open quotes. The \x1f literal is split because the following 'a' would
// otherwise be read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Rule, CommandLineSplitting,
    ::testing::Values(SplitCase{"quarrow.exe input.vdk", "input.vdk"},
                      SplitCase{"quarrow.exe input.vdk more args", "input.vdk"}, SplitCase{"quarrow.exe", ""},
                      SplitCase{"", ""}, SplitCase{" \t ", ""}, SplitCase{"\"\"", ""},
                      // A lone pair of quotes is passed over: it is no empty argument.
                      SplitCase{"quarrow.exe \"\"", ""}, SplitCase{"quarrow.exe \"\" input.vdk", "input.vdk"},
                      SplitCase{"quarrow.exe \"\"\"\" input.vdk", "input.vdk"},
                      SplitCase{"\"\"quarrow.exe input.vdk", "input.vdk"},
                      SplitCase{"\"C:\\Program Files\\q.exe\" \"D:\\my files\\a.vdk\"", "D:\\my files\\a.vdk"},
                      // A quoted run joins the unquoted characters around it.
                      SplitCase{"q.exe D:\\\"my files\"\\a.vdk", "D:\\my files\\a.vdk"},
                      // No escapes: a backslash before the closing quote stays.
                      SplitCase{"q.exe \"D:\\x\\\"", "D:\\x\\"}, SplitCase{"q.exe \"open run", "open run"},
                      SplitCase{"q.exe -h", "-h"}, SplitCase{"q.exe\tin.vdk\x01x", "in.vdk"},
                      SplitCase{"q.exe \x1f"
                                "a.vdk",
                                "a.vdk"},
                      SplitCase{"q.exe \xe9t\xe9.vdk", "\xe9t\xe9.vdk"}, SplitCase{"q.exe a\0b"sv, "a"},
                      SplitCase{"q.exe \"a\0b\""sv, "a"}));

TEST(CommandLineSplitting, ArgumentZeroIsTheProgramName) {
    EXPECT_EQ(CommandLineArgument("\"C:\\my tools\\q.exe\" x", 0), "C:\\my tools\\q.exe");
    EXPECT_EQ(CommandLineArgument("q.exe a b c", 3), "c");
    EXPECT_EQ(CommandLineArgument("q.exe a b c", 4), "");
}

}  // namespace
}  // namespace quarrow
