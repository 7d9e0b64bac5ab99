/*
 * Runs the quarrow program on files written into the fixture's folder and returns what it printed.
 * Both methods write the archive and a name list, run the program there, expect silence on
 * standard error and mask report addresses, so that output can be compared with texts such as Head
 * composes.
 */
#include "support/extraction_fixture.h"

namespace quarrow::testing {

ProgramRun ExtractionTest::ExtractNamed(const std::string& archiveName, const Bytes& archive,
                                        const std::string& argument) {
    folder.Write(archiveName, ToString(archive));
    folder.Write("Retail.txt", "\n");
    ProgramOptions options;
    options.workingFolder = folder.Path();
    options.input = "\r\n";
    ProgramRun run = RunProgram(QuarrowBinary(), {argument}, options);
    EXPECT_EQ(run.err, "") << "nothing may go to standard error";
    run.out = MaskReportAddress(run.out);
    return run;
}

ProgramRun ExtractionTest::Extract(const Bytes& archive, const std::string& nameList, Edition edition,
                                   ProgramOptions options) {
    folder.Write("in.vdk", ToString(archive));
    // The edition only picks the list's file name; the archive is not checked against it.
    folder.Write(edition == Edition::EditionDemo ? "Demo.txt" : "Retail.txt", nameList);
    options.workingFolder = folder.Path();
    // A caller's own input is kept; an empty one becomes a single newline, so no run here gets
    // empty input.
    if (options.input.empty()) options.input.assign(1, '\n');
    ProgramRun run = RunProgram(QuarrowBinary(), {"in.vdk"}, options);
    EXPECT_EQ(run.err, "") << "nothing may go to standard error";
    run.out = MaskReportAddress(run.out);
    return run;
}

std::string EditionLine(Edition edition) {
    switch (edition) {
    case Edition::EditionDemo: return "Prerelease Demo detected!";
    case Edition::EditionPcRetail: return "PC Retail Version detected!";
    case Edition::EditionPcShareware: return "PC Shareware Version detected!";
    case Edition::EditionMacShareware: return "Mac Shareware Version detected!";
    case Edition::EditionMacRetail: return "Mac Retail Version detected!";
    }
    // Reached only by a value outside the five editions, which gives an empty line.
    return {};
}

std::string Head(Edition edition, unsigned entries, unsigned present) {
    return kBanner + StatisticsLines(EditionLine(edition), entries, present);
}

}  // namespace quarrow::testing
