// The library's output folder: a file appears under its name only when committed,
// an abandoned one leaves nothing, and a link inside the folder is not followed.
#include "quarrow/output_folder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "quarrow/failure.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

void Put(PendingFile& file, const std::string& text) {
    file.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(OutputFolder, AFileAppearsWhenCommittedAndAnAbandonedOneLeavesNothing) {
    TempFolder folder;
    folder.Write("out/keep.txt", "older");
    OutputFolder out((folder / "out").string());
    {
        auto file = out.Begin("keep.txt");
        Put(*file, "newer, but abandoned");
        EXPECT_EQ(ReadFileBytes(folder / "out" / "keep.txt"), "older");
    }
    EXPECT_EQ(FilesBelow(folder / "out"), (std::map<std::string, std::string>{{"keep.txt", "older"}}));

    auto file = out.Begin("a/b/new.txt");
    Put(*file, "new");
    EXPECT_EQ(out.Probe("a/b/new.txt"), OutputFolder::Existing::Nothing);
    file->Commit();
    EXPECT_EQ(out.Probe("a/b/new.txt"), OutputFolder::Existing::File);
    EXPECT_EQ(out.Probe("a/b"), OutputFolder::Existing::Folder);
    EXPECT_EQ(out.Probe("keep.txt/x"), OutputFolder::Existing::Blocked);
    EXPECT_EQ(ReadFileBytes(folder / "out" / "a" / "b" / "new.txt"), "new");
    auto onAFolder = out.Begin("a/b");
    EXPECT_THROW(onAFolder->Commit(), EFCreateError);        // a folder holds the name
    EXPECT_EQ(FilesBelow(folder / "out" / "a").size(), 1u);  // and the temporary file is gone
}

TEST(OutputFolder, LinksInsideAreNotFollowedUnlessAsked) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "out");
    std::filesystem::create_directories(folder / "elsewhere");
    std::filesystem::create_directory_symlink("../elsewhere", folder / "out" / "link");
    OutputFolder out((folder / "out").string());
    EXPECT_THROW(out.Begin("link/file"), EUnsafePath);
    EXPECT_EQ(out.Probe("link/file"), OutputFolder::Existing::Blocked);

    // A link at the file's own name is replaced, never written through.
    std::filesystem::create_symlink("../elsewhere/target", folder / "out" / "name");
    auto file = out.Begin("name");
    Put(*file, "x");
    file->Commit();
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "out" / "name"));
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere" / "target"));

    OutputFolder following((folder / "out").string(), {true, false});
    auto through = following.Begin("link/file");
    Put(*through, "y");
    through->Commit();
    EXPECT_EQ(ReadFileBytes(folder / "elsewhere" / "file"), "y");
}

}  // namespace
}  // namespace quarrow::testing
