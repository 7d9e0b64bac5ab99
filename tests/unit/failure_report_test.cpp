/*
 * Checks the text of a failure report and the failure types that feed it. A report is a heading
 * line with kind, module and eight-digit hex address, then the message, and the whole is cut at a
 * fixed length. The other tests make a failure from a code, or raise one and catch it as the base
 * type, and read back what it carries.
 */
#include <gtest/gtest.h>

#include "failure_report.h"
#include "quarrow/failure.h"

namespace quarrow {
namespace {

TEST(FailureReport, Format) {
    EXPECT_EQ(FormatFailureReport("EFOpenError", "quarrow", 0x1A2B, "Cannot open file x.vdk"),
              "Exception EFOpenError in module quarrow at 00001A2B.\nCannot open file x.vdk.");
    // A message that ends in a period gets no second one; an empty one gets none.
    EXPECT_EQ(FormatFailureReport("EOSError", "quarrow", 0xDEADBEEF, "Code: 28.\nNo space."),
              "Exception EOSError in module quarrow at DEADBEEF.\nCode: 28.\nNo space.");
    EXPECT_EQ(FormatFailureReport("EInOutError", "q", 0, ""), "Exception EInOutError in module q at 00000000.\n");
}

TEST(FailureReport, CutAfter1023Characters) {
    std::string message(2000, 'm');
    auto report = FormatFailureReport("EFCreateError", "quarrow", 1, message);
    // The heading line takes 55 characters, so 968 of the 2000 message characters fit (55 + 968 =
    // 1023); the closing period is cut off with the rest.
    ASSERT_EQ(report.size(), 1023u);
    EXPECT_EQ(report.substr(0, 55), "Exception EFCreateError in module quarrow at 00000001.\n");
    EXPECT_EQ(report.back(), 'm');
}

TEST(InOutError, MessagesFollowTheCodeTable) {
    // Codes 104 and 32 have no text of their own here, so their message is built from the number.
    const std::pair<int, std::string> table[] = {
        {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
        {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {104, "I/O error 104"},           {32, "I/O error 32"}};
    for (const auto& [code, message] : table) {
        EInOutError failure(code);
        EXPECT_EQ(failure.Message(), message) << code;
        EXPECT_EQ(failure.Code(), code);
        EXPECT_EQ(failure.KindName(), "EInOutError");
    }
}

TEST(Raise, RecordsTheRaiseSite) {
    try {
        Raise<EFCreateError>("Cannot create file out/x");
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.KindName(), "EFCreateError");
        EXPECT_EQ(failure.Message(), "Cannot create file out/x");
        EXPECT_NE(failure.RaiseAddress(), nullptr);
    }
}

}  // namespace
}  // namespace quarrow
