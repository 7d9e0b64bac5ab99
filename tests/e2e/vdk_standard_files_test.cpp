// "-" as a file, as tar takes it: standard input for every list of lines (-n, -l,
// -T), standard output for the archive pack and update write; and lists read as
// they come, from a pipe or a shell's <(...).
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/archive_builder.h"
#include "support/run_program.h"
#include "support/target.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Json = nlohmann::json;

// Runs the real vdk program against a small input tree and checks how "-" and pipes stand in for
// files. gtest builds a new fixture for each test, so SetUp writes the two inputs and their list
// afresh. The tests pack once with an ordinary named list, then do the same work through standard
// input, standard output or a pipe. The two archives must agree byte for byte, and listings are
// parsed so that names can be compared in order.
class VdkStandardFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("in/a.txt", "first");
        folder.Write("in/sub/b.txt", "second");
        folder.Write("Retail.txt", kList);
    }
    // The options come by value, so setting the working folder here leaves the caller's copy
    // alone. It replaces any folder the caller had set, and relative paths in the arguments start
    // from it.
    ProgramRun Vdk(const std::vector<std::string>& arguments, ProgramOptions options = {}) {
        options.workingFolder = folder.Path();
        return RunProgram(VdkBinary(), arguments, options);
    }
    // Keeps the rows in the order of the listing. Output that is no JSON makes parse throw, which
    // fails the test.
    std::vector<std::string> Names(const std::string& json) {
        std::vector<std::string> names;
        for (const Json& row : Json::parse(json)) names.push_back(row["name"]);
        return names;
    }
    // The position of a line is the number of the entry it names: a.txt is entry 0, sub\b.txt is
    // entry 1.
    static constexpr const char* kList = "a.txt\r\nsub\\b.txt\r\n";
    TempFolder folder;
};

TEST_F(VdkStandardFiles, ADashReadsEveryListFromStandardInput) {
    ProgramOptions list;
    list.input = kList;
    list.outputFile = (folder / "piped.vdk").string();
    auto pack = Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "-", "-o", "-"}, list);
    ASSERT_EQ(pack.status, 0) << pack.err;
    // A file of this name would mean that "-" had been taken as a path.
    EXPECT_FALSE(std::filesystem::exists(folder / "-"));
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "named.vdk"}).status, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two binary archives.
    EXPECT_TRUE(ReadFileBytes(folder / "piped.vdk") == ReadFileBytes(folder / "named.vdk"));

    // Names that Retail.txt does not hold, so a listing that shows them can only have read
    // standard input.
    ProgramOptions names;
    names.input = "one.txt\r\ntwo.txt\r\n";
    auto run = Vdk({"list", "--format", "json", "named.vdk", "-n", "-"}, names);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(run.out), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(run.err, "vdk: names from standard input (2 lines)\n");

    ProgramOptions selects;
    // A folder's name alone selects what lies below it, so a.txt must not be extracted.
    selects.input = "sub\n";
    run = Vdk({"x", "-q", "named.vdk", "-T", "-", "-o", "out"}, selects);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(FilesBelow(folder / "out") == (Files{{"sub/b.txt", "second"}}));

    // Standard input holds one list.
    run = Vdk({"x", "-q", "named.vdk", "-n", "-", "-T", "-", "-o", "out"}, selects);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("standard input gives one list only: -T - and -n - both ask for it"), std::string::npos)
        << run.err;
}

// A shell's <(...) is a pipe: a list needs no positioning, so it is read as it comes.
TEST_F(VdkStandardFiles, AListFromAPipeIsReadAsItComes) {
    if (TargetIsWindows()) GTEST_SKIP() << "process substitution is a POSIX shell's";
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "game.vdk"}).status, 0);
    ProgramOptions options;
    options.workingFolder = folder.Path();
    // With -c, bash takes the first argument after the command string as $0, so the program's path
    // needs no escaping inside the string.
    auto run = RunProgram(
        "/bin/bash", {"-c", "\"$0\" list -q --format json game.vdk -n <(printf 'x.txt\\r\\ny.txt\\r\\n')", VdkBinary()},
        options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(run.out), (std::vector<std::string>{"x.txt", "y.txt"}));
    // The four backslashes reach printf as two, which it prints as one. A single one before the b
    // would come out as a backspace.
    run =
        RunProgram("/bin/bash",
                   {"-c", "\"$0\" pack -q -e pc-retail -i in -l <(printf 'a.txt\\r\\nsub\\\\b.txt\\r\\n') -o fifo.vdk",
                    VdkBinary()},
                   options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFileBytes(folder / "fifo.vdk") == ReadFileBytes(folder / "game.vdk"));
}

TEST_F(VdkStandardFiles, AnArchiveGoesToStandardOutputButNeverToATerminal) {
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "game.vdk"}).status, 0);
    ProgramOptions file;
    file.outputFile = (folder / "updated.vdk").string();
    auto run = Vdk({"update", "game.vdk", "--remove", "a.txt", "-o", "-"}, file);
    EXPECT_EQ(run.status, 0) << run.err;
    // The report is on standard error because standard output carries the archive. The removed
    // entry keeps its place in the table, hence 2 entries but 1 file.
    EXPECT_NE(run.err.find("vdk: standard output: 2 entries, 1 file: 1 copied as they were, 0 packed; "),
              std::string::npos)
        << run.err;
    auto listed = Vdk({"list", "-q", "--format", "json", "updated.vdk"});
    // sub/b.txt is still entry 1, so the second line of the unchanged Retail.txt still names it.
    EXPECT_EQ(Names(listed.out), (std::vector<std::string>{"sub/b.txt"}));

    if (TargetIsWindows()) return;  // the tests' terminal is a POSIX pseudo-terminal
    ProgramOptions terminal;
    terminal.terminal = true;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"pack", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "-"},
          std::vector<std::string>{"update", "game.vdk", "--remove", "a.txt", "-o", "-"}}) {
        run = Vdk(arguments, terminal);
        EXPECT_EQ(run.status, 2) << arguments[0];
        // The refusal must come before the first byte of the archive is written.
        EXPECT_EQ(run.out, "") << arguments[0];
        EXPECT_EQ(run.err, "vdk: standard output is a terminal: an archive is no text (-o - is for a pipe or a file)\n")
            << arguments[0];
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "-"));
}

}  // namespace
}  // namespace quarrow::testing
