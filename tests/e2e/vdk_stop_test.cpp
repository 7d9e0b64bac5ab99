// Ctrl+C and SIGTERM while vdk writes: every writing command removes what it had
// not finished, leaves the files it would have replaced as they were, and then ends
// by the signal, so that a shell loop around it stops as it would around tar.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/run_program.h"
#include "support/sample_data.h"
#include "support/target.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

// The bytes a process and its children have written so far.
std::uint64_t WrittenBy(int pid) {
    std::uint64_t written = 0;
    std::istringstream io(ReadFileBytes("/proc/" + std::to_string(pid) + "/io"));
    for (std::string key; io >> key;) {
        std::uint64_t value = 0;
        io >> value;
        if (key == "wchar:") written += value;
    }
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (int child = 0; children >> child;) written += WrittenBy(child);
    return written;
}

// Signalled once a megabyte is written: well inside a run that writes hundreds.
ProgramOptions SignalMidway(const std::filesystem::path& folder, int signal) {
    ProgramOptions options;
    options.workingFolder = folder;
    options.signal = signal;
    options.ownProcessGroup = true;
    options.signalWhen = [](int pid) { return WrittenBy(pid) > (1u << 20); };
    return options;
}

// A stored entry that claims 256 MiB in a tiny archive: written piece by piece, it
// takes a while.
std::string SlowArchive() {
    std::vector<PcEntry> entries = {PcEntry::Stored(ToBytes("done first")), PcEntry::Stored(ToBytes("start"))};
    entries[1].header = 0x10000000u;
    return ToString(BuildPcArchive(Edition::EditionPcRetail, entries));
}

// The names in the folder that a writer of the archive leaves only while it runs.
std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.find(".partial") != std::string::npos || name.find(".quarrow-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

struct StopCase {
    std::string command;
    int signal;
};

std::string CaseName(const ::testing::TestParamInfo<StopCase>& info) {
    return info.param.command + (info.param.signal == SIGINT ? "_Interrupt" : "_Terminate");
}

class VdkStop : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        if (TargetIsWindows()) GTEST_SKIP() << "no POSIX signals for a Windows program";
    }
    ProgramRun Vdk(const std::vector<std::string>& arguments) {
        ProgramOptions options;
        options.workingFolder = folder.Path();
        return RunProgram(VdkBinary(), arguments, options);
    }
    TempFolder folder;
};

// Three entries of 24 MiB of text each: packing them takes a good part of a second.
void WriteLargeFiles(const TempFolder& folder) {
    for (int i = 0; i < 3; ++i)
        folder.Write("in/big" + std::to_string(i) + ".txt",
                     ToString(TextLikeData(24u << 20, static_cast<std::uint32_t>(i + 1))));
    folder.Write("list.txt", "big0.txt\r\nbig1.txt\r\nbig2.txt\r\n");
}

TEST_P(VdkStop, CleansUpAndEndsByTheSignal) {
    const StopCase& c = GetParam();
    std::vector<std::string> arguments;
    std::string before;  // the archive's bytes before the run, where it has one
    if (c.command == "pack") {
        WriteLargeFiles(folder);
        arguments = {"pack", "-e", "pc-retail", "-i", "in", "-l", "list.txt", "-o", "out.vdk", "--threads", "2"};
    } else if (c.command == "update") {
        folder.Write("old/big0.txt", "small");
        folder.Write("list.txt", "big0.txt\r\nbig1.txt\r\nbig2.txt\r\n");
        ASSERT_EQ(
            Vdk({"pack", "-q", "-e", "pc-retail", "-i", "old", "-l", "list.txt", "-o", "out.vdk", "--allow-missing"})
                .status,
            0);
        WriteLargeFiles(folder);
        before = ReadFileBytes(folder / "out.vdk");
        arguments = {"update", "out.vdk", "-l", "list.txt", "-i", "in", "--threads", "2"};
    } else {
        folder.Write("out.vdk", SlowArchive());
        folder.Write("Retail.txt", "first.txt\r\nhuge.bin\r\n");
        folder.Write("out/huge.bin", "the older file");
        before = ReadFileBytes(folder / "out.vdk");
        arguments = {"extract", "out.vdk", "-o", "out"};
    }
    auto run = RunProgram(VdkBinary(), arguments, SignalMidway(folder.Path(), c.signal));
    EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    EXPECT_EQ(Leftovers(folder.Path()), std::vector<std::string>{});
    if (c.command == "pack") {
        EXPECT_FALSE(std::filesystem::exists(folder / "out.vdk"));
        EXPECT_EQ(run.err, "vdk: stopped: out.vdk was not written\n");
    } else {
        EXPECT_EQ(ReadFileBytes(folder / "out.vdk"), before);
    }
    if (c.command == "extract") {
        EXPECT_EQ(ReadFileBytes(folder / "out/huge.bin"), "the older file");
    }
}

INSTANTIATE_TEST_SUITE_P(WritingCommands, VdkStop,
                         ::testing::Values(StopCase{"pack", SIGINT}, StopCase{"pack", SIGTERM},
                                           StopCase{"update", SIGINT}, StopCase{"update", SIGTERM},
                                           StopCase{"extract", SIGINT}, StopCase{"extract", SIGTERM}),
                         CaseName);

// Ctrl+C reaches the whole job: the shell and the vdk it runs. The loop must stop
// there, not go on to the next archive.
TEST(VdkStopLoop, CtrlCInAShellLoopStopsTheLoop) {
    if (TargetIsWindows()) GTEST_SKIP() << "no POSIX signals for a Windows program";
    TempFolder folder;
    folder.Write("one.vdk", SlowArchive());
    folder.Write("two.vdk", SlowArchive());
    folder.Write("Retail.txt", "first.txt\r\nhuge.bin\r\n");
    const std::string loop = "for a in one two; do \"$0\" x -q \"$a.vdk\"; done; echo after";
    auto run = RunProgram("/bin/sh", {"-c", loop, VdkBinary()}, SignalMidway(folder.Path(), SIGINT));
    EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder / "two"));
    EXPECT_EQ(Leftovers(folder.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quarrow::testing
