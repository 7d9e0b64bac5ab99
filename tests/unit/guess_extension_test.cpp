#include "quarrow/entry_paths.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

struct ExtensionCase {
    std::uint32_t entry;
    std::vector<std::uint8_t> firstBytes;  // the buffer; may reach past the length
    std::uint32_t length;
    std::string extension;
};

class GuessExtensionRules : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(GuessExtensionRules, LastTestThatHoldsDecides) {
    const auto& c = GetParam();
    EXPECT_EQ(GuessExtension(c.entry, c.firstBytes.data(), c.length), c.extension);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuessExtensionRules,
    ::testing::Values(ExtensionCase{0, {0x00, 0x02, 0x00, 0x04}, 12, ".img"},    // 2 x 4 + 4
                      ExtensionCase{3, {0x00, 0x40, 0x00, 0x80}, 8196, ".img"},  // 64 x 128 + 4
                      ExtensionCase{3, {0x00, 0x40, 0x00, 0x81}, 8196, ".xxx"},
                      ExtensionCase{0, {0x00, 0x00, 0x00, 0x05}, 4, ".img"},            // 0 x 5 + 4
                      ExtensionCase{0, {0xFF, 0xFF, 0xFF, 0xFF}, 4294836229u, ".img"},  // 65535 x 65535 + 4, no wrap
                      ExtensionCase{0, {0x00, 0x00, 0x00, 0x00}, 0xFFFFFFFF, ".xxx"},
                      // 8192 bytes: by parity, over a passing image test too.
                      ExtensionCase{0, {0x00, 0x40, 0x00, 0x80}, 8192, ".fog"},
                      ExtensionCase{6, {0x00, 0x02, 0x0F, 0xFE}, 8192, ".fog"},  // 2 x 4094 + 4 = 8192
                      ExtensionCase{7, {0x00, 0x02, 0x0F, 0xFE}, 8192, ".ter"},
                      ExtensionCase{191, {0x12, 0x34, 0x56, 0x78}, 8192, ".ter"},
                      // 190, 193 and 196 are tiles over the image and terrain tests.
                      ExtensionCase{190, {0x12, 0x34, 0x56, 0x78}, 8192, ".til"},
                      ExtensionCase{193, {0x00, 0x00, 0x00, 0x05}, 4, ".til"}, ExtensionCase{196, {}, 0, ".til"},
                      ExtensionCase{194, {0x12, 0x34, 0x56, 0x78}, 100, ".xxx"},
                      // A sound wins over all.
                      ExtensionCase{190, {0x00, 0x01, 0x00, 0x01}, 8192, ".snd"},
                      ExtensionCase{0, {0x00, 0x01, 0x00, 0x01, 0x99}, 5, ".snd"},  // 1 x 1 + 4 = 5 as well
                      ExtensionCase{1, {0x00, 0x01, 0x00, 0x01}, 4, ".snd"},
                      // Entries of fewer than four bytes: no byte past the length counts.
                      ExtensionCase{0, {}, 0, ".xxx"}, ExtensionCase{0, {0x00, 0x01, 0x00, 0x01}, 1, ".xxx"},
                      ExtensionCase{0, {0x00, 0x01, 0x00, 0x01}, 2, ".xxx"},
                      ExtensionCase{0, {0x00, 0x00, 0x00, 0x00}, 3, ".xxx"}));

}  // namespace
}  // namespace quarrow
