// vdk update and vdk pack --base: a new archive from an old one and a folder of
// changed and added files, in which every entry not changed keeps its very bytes.
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/archive_builder.h"
#include "support/run_program.h"
#include "support/sample_data.h"
#include "support/target.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Json = nlohmann::json;

class VdkUpdate : public ::testing::Test {
protected:
    ProgramRun Vdk(const std::vector<std::string>& arguments) {
        ProgramOptions options;
        options.workingFolder = folder.Path();
        return RunProgram(VdkBinary(), arguments, options);
    }
    void WriteFiles(const std::string& into, const Files& files) {
        for (const auto& [name, bytes] : files) folder.Write(into + "/" + name, bytes);
    }
    // The bytes each present entry takes in the archive, by entry number.
    std::map<int, std::string> EntryBytes(const std::string& archive) {
        const std::string whole = ReadFileBytes(folder / archive);
        std::map<int, std::string> bytes;
        for (const Json& row : Json::parse(Vdk({"list", "-q", "--format", "json", archive}).out))
            bytes[row["entry"]] = whole.substr(row["offset"].get<std::size_t>(), row["packed"].get<std::size_t>());
        return bytes;
    }
    Files Extracted(const std::string& archive) {
        std::filesystem::remove_all(folder / "check");
        auto run = Vdk({"extract", "-q", archive, "-o", "check"});
        EXPECT_EQ(run.status, 0) << run.err;
        return FilesBelow(folder / "check");
    }

    TempFolder folder;
};

const Files kOriginal = {{"maps/north.map", ToString(TextLikeData(40000, 1))},
                         {"noise.bin", ToString(NoiseData(5000, 2))},
                         {"readme.txt", ToString(TextLikeData(3000, 3))},
                         {"empty.txt", ""}};

struct EditionCase {
    std::string edition;
    std::string list;  // the name list's file name, or empty for Mac shareware
};

class UpdateEveryEdition : public VdkUpdate, public ::testing::WithParamInterface<EditionCase> {};

// A name list of the files, backslashes between folders as the game's lists have them.
std::string ListOf(const Files& files) {
    std::string list;
    for (const auto& [name, bytes] : files) {
        std::string line = name;
        for (char& ch : line)
            if (ch == '/') ch = '\\';
        list += line + "\r\n";
    }
    return list;
}

// One file changed, one added, one removed: the archive passes vdk test, extracts
// to the old tree with the changes, holds what vdk pack makes of that tree, and
// every entry it copied keeps its very bytes.
TEST_P(UpdateEveryEdition, ChangesAddsAndRemovesAndCopiesTheRestAsTheyLie) {
    const EditionCase& c = GetParam();
    const bool mac = c.list.empty();
    Files files = mac ? Files{{"0.xxx", ToString(TextLikeData(9000, 4))},
                              {"1.xxx", ToString(TextLikeData(7000, 5))},
                              {"2.xxx", ToString(NoiseData(3000, 6))}}
                      : kOriginal;
    WriteFiles("in", files);
    std::vector<std::string> pack = {"pack", "-q", "-e", c.edition, "-i", "in", "-o", "game.vdk"};
    std::string list;
    if (!mac) {
        list = ListOf(files);
        folder.Write(c.list, list);
        pack.insert(pack.end(), {"-l", c.list});
    }
    ASSERT_EQ(Vdk(pack).status, 0);
    const auto before = EntryBytes("game.vdk");

    // The folder holds only what changed: a new readme (or entry 1), and a new line's file.
    std::vector<std::string> update = {"update", "game.vdk", "-i", "changes"};
    Files expected = files;
    if (mac) {
        WriteFiles("changes", {{"1.xxx", "changed"}, {"3.xxx", "new"}});
        expected["1.xxx"] = "changed";
        expected["3.xxx"] = "new";
        update.insert(update.end(), {"--remove", "#2"});
        expected.erase("2.xxx");
    } else {
        WriteFiles("changes", {{"readme.txt", "changed"}, {"added/new.txt", "new"}});
        expected["readme.txt"] = "changed";
        expected["added/new.txt"] = "new";
        folder.Write("new-list.txt", list + "added\\new.txt\r\n");
        update.insert(update.end(), {"-l", "new-list.txt", "--remove", "noise.bin"});
        expected.erase("noise.bin");
    }
    auto run = Vdk(update);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(mac ? ": 4 entries, 3 files: 1 copied as they were, 2 packed from changes (1 new entry)"
                               : ": 5 entries, 4 files: 2 copied as they were, 2 packed from changes (1 new entry)"),
              std::string::npos)
        << run.err;
    std::vector<std::string> test = {"test", "-q", "game.vdk"};
    if (!mac) test.insert(test.end(), {"-n", "new-list.txt"});
    EXPECT_EQ(Vdk(test).status, 0);

    if (!mac) {
        std::filesystem::copy_file(folder / "new-list.txt", folder / c.list,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(Extracted("game.vdk"), expected);
    // What vdk pack makes of the resulting tree extracts to the same files.
    WriteFiles("tree", expected);
    std::vector<std::string> repack = {"pack", "-q", "-e",           c.edition,        "-i",
                                       "tree", "-o", "repacked.vdk", "--allow-missing"};
    if (!mac) repack.insert(repack.end(), {"-l", c.list});
    ASSERT_EQ(Vdk(repack).status, 0);
    EXPECT_EQ(Extracted("repacked.vdk"), expected);
    // Every entry copied keeps its very bytes.
    const auto after = EntryBytes("game.vdk");
    // (The list's order: empty.txt, maps/north.map, noise.bin, readme.txt.)
    const std::vector<int> copied = mac ? std::vector<int>{0} : std::vector<int>{0, 1};
    for (int entry : copied) EXPECT_TRUE(after.at(entry) == before.at(entry)) << "entry " << entry;
}

INSTANTIATE_TEST_SUITE_P(Editions, UpdateEveryEdition,
                         ::testing::Values(EditionCase{"demo", "Demo.txt"}, EditionCase{"pc-shareware", "Retail.txt"},
                                           EditionCase{"pc-retail", "Retail.txt"}, EditionCase{"mac-shareware", ""}),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : info.param.edition)
                                 if (ch != '-') name += ch;
                             return name;
                         });

TEST_F(VdkUpdate, ADamagedArchiveIsRefusedUnlessForcedAndThenOnlyItsSoundEntriesCarryOver) {
    WriteFiles("in", kOriginal);
    folder.Write("Retail.txt", ListOf(kOriginal));
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "whole.vdk"}).status, 0);
    // Cut inside the third entry (readme.txt comes after empty, maps and noise in the list's order).
    const std::string whole = ReadFileBytes(folder / "whole.vdk");
    const auto offsets = EntryBytes("whole.vdk");
    folder.Write("game.vdk", whole.substr(0, whole.size() - 100));
    const std::string damaged = ReadFileBytes(folder / "game.vdk");
    std::filesystem::create_directory(folder / "changes");

    auto refused = Vdk({"update", "game.vdk", "-i", "changes"});
    EXPECT_EQ(refused.status, 2);
    // Which problem the cut shows depends on where in readme.txt's stream it falls.
    EXPECT_NE(refused.err.find("vdk: #3 readme.txt: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("vdk: game.vdk is damaged (1 entry): nothing written (--force carries over its sound "
                               "entries)\n"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(ReadFileBytes(folder / "game.vdk") == damaged);

    // The entry left out is a fault of the archive, as vdk test says: exit status 1.
    auto forced = Vdk({"update", "game.vdk", "-i", "changes", "--force"});
    EXPECT_EQ(forced.status, 1) << forced.err;
    EXPECT_NE(forced.err.find("; left out\n"), std::string::npos) << forced.err;
    EXPECT_EQ(Vdk({"test", "-q", "game.vdk"}).status, 0);
    Files expected = kOriginal;
    expected.erase("readme.txt");
    EXPECT_EQ(Extracted("game.vdk"), expected);
}

// A folder is read only when -i names it: a leftover extraction beside the archive
// must not undo an earlier update when only --remove was asked.
TEST_F(VdkUpdate, AFolderIsTakenOnlyWhenNamedAndEveryFileTakenOrNotIsSaid) {
    WriteFiles("in", kOriginal);
    folder.Write("Retail.txt", ListOf(kOriginal));
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "game.vdk"}).status, 0);
    WriteFiles("game", {{"readme.txt", "an old extraction"}, {"maps/north.map", "an old extraction"}});

    auto removed = Vdk({"update", "game.vdk", "--remove", "noise.bin"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.err,
              "vdk: names from Retail.txt (4 lines)\nvdk: game.vdk: 4 entries, 3 files: 3 copied as they were, 0 "
              "packed; " +
                  std::to_string(std::filesystem::file_size(folder / "game.vdk")) + " bytes\n");
    Files expected = kOriginal;
    expected.erase("noise.bin");
    EXPECT_TRUE(Extracted("game.vdk") == expected);

    auto nothing = Vdk({"update", "game.vdk"});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.err.find("nothing to update: -i FOLDER gives the changed and added files"), std::string::npos)
        << nothing.err;

    // Each entry packed from the folder is named; each file no entry takes is noted.
    WriteFiles("changes", {{"readme.txt", "changed"}, {"stray.txt", "no line"}, {"empty.txt", "not selected"}});
    auto run = Vdk({"update", "game.vdk", "-i", "changes", "*.txt", "--exclude", "empty.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line : {"vdk: changes/empty.txt is left out: not selected\n",
                             "vdk: changes/stray.txt is left out: no name list line names it\n",
                             "vdk: #3 readme.txt: from changes/readme.txt\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
    expected["readme.txt"] = "changed";
    EXPECT_TRUE(Extracted("game.vdk") == expected);
}

// Where list, test and extract would say something was wrong, update does too;
// where it cannot know which file is which, it does not run.
TEST_F(VdkUpdate, UnmatchedPatternsAndAMissingNameListAreSaid) {
    WriteFiles("in", kOriginal);
    folder.Write("Retail.txt", ListOf(kOriginal));
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "game.vdk"}).status, 0);
    folder.Write("changes/readme.txt", "changed");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{"-i", "changes", "nothing*"}, 1, "vdk: nothing matches nothing*"},
        {{"--remove", "nothing*"}, 1, "vdk: nothing matches nothing*"},
        {{"-l", "Retail.txt", "--remove", "noise.bin"}, 2, "-l choose files of -i FOLDER, which is not given"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"update", "game.vdk", "-o", "new.vdk"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto run = Vdk(arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    std::filesystem::remove(folder / "Retail.txt");
    auto unnamed = Vdk({"update", "game.vdk", "-i", "changes"});
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_NE(unnamed.err.find("vdk: no name list for game.vdk: the files of changes are found by its lines (-l LIST "
                               "names one)\n"),
              std::string::npos)
        << unnamed.err;
}

// An archive updated in place is the same file to the system as before: its mode,
// its owner where the system lets vdk give it, and a symbolic link to it stays one.
TEST_F(VdkUpdate, InPlaceKeepsModeOwnerAndSymbolicLinks) {
    if (TargetIsWindows()) GTEST_SKIP() << "POSIX modes and links";
    WriteFiles("in", kOriginal);
    folder.Write("Retail.txt", ListOf(kOriginal));
    std::filesystem::create_directory(folder / "store");
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "store/game.vdk"}).status, 0);
    const std::filesystem::path real = folder / "store/game.vdk";
    std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    std::filesystem::create_symlink("store/game.vdk", folder / "game.vdk");
    folder.Write("changes/readme.txt", "changed");

    auto run = Vdk({"update", "-q", "game.vdk", "-n", "Retail.txt", "-i", "changes"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "game.vdk"));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "game.vdk"), "store/game.vdk");
    struct stat after {};
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
    }
    EXPECT_EQ(Extracted("store/game.vdk").at("readme.txt"), "changed");
    EXPECT_FALSE(std::filesystem::exists(folder / "store/game.vdk.partial"));
}

TEST_F(VdkUpdate, OutputElsewhereLeavesTheOldOneAndPackBaseCopiesWhatIsUnchanged) {
    WriteFiles("in", kOriginal);
    folder.Write("Retail.txt", ListOf(kOriginal));
    ASSERT_EQ(Vdk({"pack", "-q", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "old.vdk", "--level", "best"})
                  .status,
              0);
    const std::string old = ReadFileBytes(folder / "old.vdk");
    folder.Write("changes/readme.txt", "changed");
    ASSERT_EQ(Vdk({"update", "-q", "old.vdk", "-i", "changes", "-o", "new.vdk"}).status, 0);
    EXPECT_TRUE(ReadFileBytes(folder / "old.vdk") == old);
    EXPECT_EQ(Extracted("new.vdk").at("readme.txt"), "changed");

    // pack --base at the fast level: the unchanged entries keep the base's best-level bytes.
    folder.Write("in/readme.txt", "changed");
    auto run = Vdk({"pack", "-e", "pc-retail", "-i", "in", "-l", "Retail.txt", "-o", "based.vdk", "--base", "old.vdk"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("(3 entries copied from old.vdk)"), std::string::npos) << run.err;
    const auto base = EntryBytes("old.vdk");
    const auto based = EntryBytes("based.vdk");
    for (int entry : {0, 1, 2}) EXPECT_TRUE(based.at(entry) == base.at(entry)) << entry;
    EXPECT_TRUE(ReadFileBytes(folder / "based.vdk") == ReadFileBytes(folder / "new.vdk"));
    // A base of another edition is refused.
    run = Vdk({"pack", "-e", "pc-shareware", "-i", "in", "-l", "Retail.txt", "-o", "other.vdk", "--base", "old.vdk"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("old.vdk is a PC retail archive, not one of the edition asked for"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace quarrow::testing
