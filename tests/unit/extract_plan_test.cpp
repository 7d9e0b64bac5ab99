// Where an extraction puts each entry: flat and lowered paths, and the names it gives
// entries that meet at one file.
#include "quarrow/extract_plan.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

struct PlanCase {
    const char* label;
    PlanOptions options;
    std::vector<std::string> paths;
    std::vector<std::string> planned;
    std::vector<std::uint32_t> collidesWith;
    std::string afterEarlier;  // "1" where the entry must wait for an earlier one
};

TEST(ExtractPlan, PathsAndCollisions) {
    constexpr std::uint32_t None = NoEntry;
    const PlanOptions rename{false, false, CollisionMode::Rename};
    const std::vector<PlanCase> cases = {
        {"as listed", {}, {"a/b.txt", "/abs/c.txt", "d"}, {"a/b.txt", "abs/c.txt", "d"}, {None, None, None}, "000"},
        {"case only", {}, {"Read.me", "READ.ME", "read.me"}, {"Read.me", "READ.ME", "read.me"}, {None, 0, 0}, "011"},
        {"renamed",
         rename,
         {"x.tar.gz", "X.TAR.GZ", "x.tar.gz"},
         {"x.tar.gz", "X.TAR (2).GZ", "x.tar (3).gz"},
         {None, 0, 0},
         "000"},
        // A name that a rename would take is taken already: the next number.
        {"taken", rename, {"a.txt", "a (2).txt", "a.txt"}, {"a.txt", "a (2).txt", "a (3).txt"}, {None, None, 0}, "000"},
        {"hidden and bare",
         rename,
         {".profile", ".profile", "dir.d/file", "dir.d/file"},
         {".profile", ".profile (2)", "dir.d/file", "dir.d/file (2)"},
         {None, 0, None, 2},
         "0000"},
        {"flat",
         {true, false, CollisionMode::Warn},
         {"a/x.bin", "b/c/x.bin", "y"},
         {"x.bin", "x.bin", "y"},
         {None, 0, None},
         "010"},
        {"lowered",
         {false, true, CollisionMode::Warn},
         {"Docs/ReadMe.TXT", "docs/readme.txt"},
         {"docs/readme.txt", "docs/readme.txt"},
         {None, 0},
         "01"},
        // A file where another entry needs a folder, either way round.
        {"file and folder",
         {},
         {"a", "a/b", "c/d", "C", "c/e", "cd"},
         {"a", "a/b", "c/d", "C", "c/e", "cd"},
         {None, None, None, None, None, None},
         "010110"},
    };
    for (const PlanCase& c : cases) {
        std::vector<std::uint32_t> numbers;
        for (std::uint32_t i = 0; i < c.paths.size(); ++i) numbers.push_back(i);
        std::vector<PlannedPath> planned = PlanPaths(c.paths, numbers, c.options);
        ASSERT_EQ(planned.size(), c.planned.size()) << c.label;
        for (std::size_t k = 0; k < planned.size(); ++k) {
            EXPECT_EQ(planned[k].Path, c.planned[k]) << c.label << " " << k;
            EXPECT_EQ(planned[k].CollidesWith, c.collidesWith[k]) << c.label << " " << k;
            EXPECT_EQ(planned[k].AfterEarlier, c.afterEarlier[k] == '1') << c.label << " " << k;
        }
    }
}

TEST(ExtractPlan, ManyEntriesOfOneNameAreRenamedInLinearTime) {
    // A hostile list may name every entry alike; each rename must not scan the others.
    std::vector<std::string> paths(200000, "same.bin");
    std::vector<std::uint32_t> numbers(paths.size());
    for (std::uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
    std::vector<PlannedPath> planned = PlanPaths(paths, numbers, {false, false, CollisionMode::Rename});
    EXPECT_EQ(planned.back().Path, "same (200000).bin");
}

}  // namespace
}  // namespace quarrow
