// The sample archive in examples/ is what the sample generator makes, and quarrow
// extracts it to the files the generator put in.
#include <gtest/gtest.h>

#include "support/extraction_fixture.h"
#include "support/sample_archive.h"

namespace quarrow::testing {
namespace {

class SampleExtraction : public ExtractionTest {};

TEST_F(SampleExtraction, BundledSampleIsTheGeneratedOne) {
    auto sample = MakeSampleArchive();
    EXPECT_TRUE(ReadFileBytes(QUARROW_SOURCE_DIR "/examples/sample.vdk") == ToString(sample.archive));
    EXPECT_EQ(ReadFileBytes(QUARROW_SOURCE_DIR "/examples/Retail.txt"), sample.nameList);
}

TEST_F(SampleExtraction, ExtractsEveryFile) {
    auto sample = MakeSampleArchive();
    auto run = Extract(sample.archive, sample.nameList, Edition::EditionPcRetail);
    EXPECT_EQ(run.out, Head(Edition::EditionPcRetail, 7, 6) + ProgressText(7));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Outputs(), sample.files);
}

}  // namespace
}  // namespace quarrow::testing
