// A name list made for a folder, and the notes for files that no entry takes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "quarrow/pack.h"

namespace quarrow {
namespace {

// Gives each test its own folder of five small files below the system's temporary folder. The
// test's name is part of the path, which keeps the tests of this fixture apart.
class FolderOfFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("pack_list_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that never reached TearDown may have left, since a stray file would
        // show up in the list.
        std::filesystem::remove_all(root_);
        for (const char* path : {"maps/north.map", "maps/b/deep.raw", "Readme.txt", "a.txt", "maps/Z.map"}) Write(path);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Write(const std::string& path) {
        std::filesystem::create_directories((root_ / path).parent_path());
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // test reads it.
        std::ofstream(root_ / path) << path;
    }
    std::string Folder() const { return root_.string(); }
    std::filesystem::path root_;
};

TEST_F(FolderOfFiles, TheListNamesEveryFileInByteOrderWithBackslashes) {
    const NameList list = NameListForFolder(Folder());
    // Byte order puts capitals first: "Readme.txt" comes before "a.txt", and "Z.map" before "b"
    // and "north.map".
    EXPECT_EQ(list.Lines(),
              (std::vector<std::string>{"Readme.txt", "a.txt", "maps\\Z.map", "maps\\b\\deep.raw", "maps\\north.map"}));
    EXPECT_EQ(NameList({"a", "b\\c"}).Text(), "a\r\nb\\c\r\n");
    // The line end after the last name must not read back as an empty sixth line.
    EXPECT_EQ(NameList::FromText(list.Text()).Lines(), list.Lines());
}

TEST_F(FolderOfFiles, FilesThatNoLineNamesAreLeftOutWithANote) {
    // The text is taken before late.map and list.txt exist, so it names neither.
    const std::string text = NameListForFolder(Folder()).Text();
    std::ofstream(root_ / "list.txt") << text;
    Write("maps/late.map");
    PackOptions options;
    options.InputFolder = Folder();
    options.ListPath = (root_ / "list.txt").string();
    const PackPlan plan = PlanEntries(options);
    ASSERT_EQ(plan.Entries.size(), 5u);  // the list itself, in the folder, is no file to pack
    for (const PlannedEntry& entry : plan.Entries) EXPECT_TRUE(entry.Present) << entry.Source;
    EXPECT_EQ(LeftOutNotes(options, plan),
              std::vector<std::string>{(root_ / "maps/late.map").lexically_normal().generic_string() +
                                       " is left out: no name list line names it"});
}

}  // namespace
}  // namespace quarrow
