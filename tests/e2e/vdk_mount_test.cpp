// vdk mount for real: the kernel mounts the archive, and what is read there is
// compared with a full quarrow extraction. Each test unmounts what it mounted.
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/extraction_fixture.h"
#include "support/sample_data.h"
#include "support/target.h"

namespace quarrow::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Compares the path text with the second field of the kernel's mount table, so the path must be
// spelled as the table spells it. The table writes a space as \040, which means a folder with a
// space in its name is never found here.
bool Mounted(const std::filesystem::path& point) {
    std::ifstream mounts("/proc/self/mounts");
    // The getline takes the rest of each table line, so that the next round starts at a device
    // name again.
    for (std::string device, where, rest; mounts >> device >> where && std::getline(mounts, rest);)
        if (where == point.string()) return true;
    return false;
}

// Keeps the archive, its name list and the mount point "mnt" in one temporary folder, which is
// also the working folder of each vdk run, so the tests can use relative names.
class VdkMount : public ExtractionTest {
protected:
    // On Windows point stays empty and the test bodies still run: each decides for itself whether
    // to skip or to check the refusal. Without a usable /dev/fuse the skip comes before point is
    // set, and the body does not run.
    void SetUp() override {
        if (TargetIsWindows()) return;
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            std::printf("skipped: no /dev/fuse on this machine\n");
            GTEST_SKIP() << "no /dev/fuse";
        }
        point = folder / "mnt";
        std::filesystem::create_directories(point);
    }
    // An empty point means that SetUp stopped early and there is nothing to look up. The lazy
    // unmount (-z) also works while a file is still open, as when an ASSERT returns from a test
    // before its close.
    void TearDown() override {
        // No stale mount is left, whatever the test did.
        if (!point.empty() && Mounted(point)) RunProgram("/bin/fusermount3", {"-u", "-z", point.string()}, {});
    }
    ProgramRun Run(const std::vector<std::string>& arguments, ProgramOptions options = {}) {
        options.workingFolder = folder.Path();
        return RunProgram(VdkBinary(), arguments, options);
    }
    // The name list is not an argument: vdk finds Retail.txt in the folder by itself. The command
    // returns with the mount in place, so callers look at the tree right away.
    ProgramRun Mount(const std::string& archive = "in.vdk") { return Run({"mount", archive, "mnt", "-q"}); }

    std::filesystem::path point;
};

// The third entry of "sound" is a marker, which is why the lists used with this archive have an
// empty third line.
std::vector<std::pair<const char*, Bytes>> Archives() {
    std::vector<PcEntry> damaged = {PcEntry::Stored(NoiseData(5000, 7)), PcEntry::Compressed(TextLikeData(4000, 8)),
                                    PcEntry::Stored(ToBytes("short")), PcEntry::Compressed(TextLikeData(700, 9))};
    // Entry 1 was made from 4000 bytes and now has 6000 in its header; entry 2 holds the 5 bytes
    // of "short" and claims 9000. No test states what these should extract to: the mount has to
    // agree with whatever the extraction gives.
    damaged[1].header = 6000 | 0x20000000u;
    damaged[2].header = 9000;
    return {{"sound", BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Compressed(TextLikeData(300000, 4)),
                                                                PcEntry::Stored(NoiseData(70000, 5)), PcEntry::Marker(),
                                                                PcEntry::Compressed(TextLikeData(9000, 6))})},
            {"damaged", BuildPcArchive(Edition::EditionPcRetail, damaged)}};
}

TEST_F(VdkMount, TheMountedTreeIsAFullExtraction) {
    if (TargetIsWindows()) {
        folder.Write("in.vdk", ToString(Archives()[0].second));
        auto run = Run({"mount", "in.vdk", "mnt"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("not available"), std::string::npos) << run.err;
        return;
    }
    // Both archives use the same mount point, so each round has to unmount before the next one
    // mounts.
    for (const auto& [name, archive] : Archives()) {
        SCOPED_TRACE(name);
        // Files left from the first archive would otherwise count as expected output of the
        // second.
        std::filesystem::remove_all(folder / "in");
        // This also leaves in.vdk and its name list in the folder, which Mount below relies on.
        Extract(archive, "big.txt\r\nsub\\noise.bin\r\n\r\nsub\\deeper\\e3.txt\r\n", Edition::EditionPcRetail);
        const Files expected = Outputs();
        auto run = Mount();
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(Mounted(point));
        // Compared inside EXPECT_TRUE, so a mismatch does not print hundreds of kilobytes of file
        // contents.
        EXPECT_TRUE(FilesBelow(point) == expected);

        // Modes, sizes and times as a listing shows them.
        struct stat info {};
        ASSERT_EQ(::stat((point / "sub").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode, S_IFDIR | 0555);
        EXPECT_EQ(info.st_uid, ::getuid());
        for (const auto& [file, bytes] : expected) {
            ASSERT_EQ(::stat((point / file).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode, S_IFREG | 0444);
            // The size has to be that of the extracted bytes, for compressed entries too, before
            // anything in this loop reads the file.
            EXPECT_EQ(static_cast<std::size_t>(info.st_size), bytes.size());
        }

        // Reads at random offsets, the kernel's page cache bypassed by new opens
        // of other files in between.
        std::mt19937 random(7);
        for (const auto& [file, bytes] : expected) {
            int fd = ::open((point / file).c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            // An empty file has no offset to pick, and the remainder by its size would divide by
            // zero.
            for (int k = 0; k < 20 && !bytes.empty(); ++k) {
                // The offset lies inside the file but the length may run past its end: at 690 in a
                // file of 700 bytes, a read of 100 must give 10 bytes, just as substr does.
                std::size_t at = random() % bytes.size(), n = 1 + random() % 5000;
                std::string got(n, '\0');
                ssize_t read = ::pread(fd, got.data(), n, static_cast<off_t>(at));
                ASSERT_GE(read, 0);
                got.resize(static_cast<std::size_t>(read));
                EXPECT_EQ(got, bytes.substr(at, n)) << file << " at " << at;
            }
            ::close(fd);
        }
        auto unmount = Run({"unmount", "mnt"});
        EXPECT_EQ(unmount.status, 0) << unmount.err;
        EXPECT_FALSE(Mounted(point));
    }
}

// A walk through many files in several folders, as tar or cp -r makes it: the
// files handed to the kernel ahead of the reads are the extracted ones too.
TEST_F(VdkMount, AWalkThroughManyFilesOnAnyThreadCountIsAFullExtraction) {
    if (TargetIsWindows()) GTEST_SKIP() << "no mount on Windows";
    std::vector<PcEntry> entries;
    std::string list;
    for (int i = 0; i < 400; ++i) {
        // Sizes differ from entry to entry: entry 4 is stored with 3148 bytes, entry 399
        // compressed from 89189.
        entries.push_back(i % 3 == 1 ? PcEntry::Stored(NoiseData(3000 + 37 * i, i))
                                     : PcEntry::Compressed(TextLikeData(5000 + 211 * i, i)));
        // Entry 9 becomes d1\sub\f9 and entry 10 becomes d2\f10. The number in the name keeps all
        // 400 paths distinct, which the count below depends on.
        list.append("d").append(std::to_string(i % 4)).append(i % 9 == 0 ? "\\sub\\f" : "\\f");
        list.append(std::to_string(i)).append("\r\n");
    }
    const Bytes archive = BuildPcArchive(Edition::EditionPcRetail, entries);
    Extract(archive, list, Edition::EditionPcRetail);
    const Files expected = Outputs();
    ASSERT_EQ(expected.size(), 400u);
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        auto run = Run({"mount", "in.vdk", "mnt", "-q", "--threads", threads});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(FilesBelow(point) == expected);
        EXPECT_EQ(Run({"unmount", "mnt"}).status, 0);
    }
}

TEST_F(VdkMount, WhatTheMountLeavesOutIsNotedAndAMountPointIsNotMountedOver) {
    if (TargetIsWindows()) GTEST_SKIP() << "no mount on Windows";
    folder.Write("in.vdk",
                 ToString(BuildPcArchive(Edition::EditionPcRetail,
                                         {PcEntry::Stored(ToBytes("first")), PcEntry::Stored(ToBytes("second")),
                                          PcEntry::Stored(ToBytes("a folder")), PcEntry::Stored(ToBytes("up"))})));
    folder.Write("Retail.txt", "same.txt\r\nsame.txt\r\nescape\\\r\n..\\up.txt\r\n");
    auto run = Run({"mount", "in.vdk", "mnt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "vdk: names from Retail.txt (4 lines)\n"
              "vdk: #1 same.txt: the same path as entry #0, which it hides\n"
              "vdk: #2 escape/: Name list line 3 (entry 2) names a folder, not a file: escape\\; left out\n"
              "vdk: #3 ../up.txt: Name list line 4 (entry 3) leaves the output folder: ..\\up.txt; left out\n");
    EXPECT_TRUE(FilesBelow(point) == Files({{"same.txt", "second"}}));

    // The refusal must leave the first mount alone, since the unmount after it still has to
    // succeed.
    auto again = Run({"mount", "in.vdk", "mnt"});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "vdk: mnt is already a mount point: unmount it first (vdk unmount mnt)\n");
    EXPECT_EQ(Run({"unmount", "mnt"}).status, 0);
    EXPECT_FALSE(Mounted(point));

    // A folder that holds files can be mounted over; that they are hidden is said.
    folder.Write("mnt/mine.txt", "mine");
    run = Run({"mount", "in.vdk", "mnt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vdk: mnt holds files: they are hidden while the archive is mounted there\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Run({"unmount", "mnt"}).status, 0);
    EXPECT_EQ(ReadFileBytes(point / "mine.txt"), "mine");
}

// fusermount3 run as root takes any file system away: vdk unmount takes only its
// own, also on a folder whose name the mount table escapes.
TEST_F(VdkMount, UnmountTakesAwayOnlyAVdkMount) {
    if (TargetIsWindows()) GTEST_SKIP() << "no mount on Windows";
    folder.Write("in.vdk", ToString(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored(ToBytes("first"))})));
    folder.Write("Retail.txt", "first.txt\r\n");
    const std::filesystem::path other = folder / "other files";
    std::filesystem::create_directories(other);
    // The root check comes first, so mount is not even started for other users.
    if (::geteuid() != 0 || RunProgram("/bin/mount", {"-t", "tmpfs", "tmpfs", other.string()}, {}).status != 0) {
        std::printf("skipped the tmpfs case: mounting one needs root\n");
    } else {
        // The temporary stream closes at the end of this statement, so no open file keeps the
        // tmpfs busy. The file lives in the tmpfs, and seeing it after the refusal shows that the
        // tmpfs is still mounted.
        std::ofstream(other / "kept.txt") << "still here";
        auto refused = Run({"unmount", "other files"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "vdk: other files is not a vdk mount\n");
        EXPECT_TRUE(std::filesystem::exists(other / "kept.txt"));
        // TearDown looks after point alone, so this mount has to be taken away here.
        RunProgram("/bin/umount", {other.string()}, {});
    }
    const std::filesystem::path spaced = folder / "mnt dir";
    std::filesystem::create_directories(spaced);
    ASSERT_EQ(Run({"mount", "in.vdk", "mnt dir", "-q"}).status, 0);
    // Mounted cannot match the escaped name, so the archive's file showing up in the folder is
    // what proves the mount.
    EXPECT_TRUE(Mounted(spaced) || std::filesystem::exists(spaced / "first.txt"));
    auto unmount = Run({"unmount", "mnt dir"});
    EXPECT_EQ(unmount.status, 0) << unmount.err;
    EXPECT_FALSE(std::filesystem::exists(spaced / "first.txt"));
}
TEST_F(VdkMount, ChangesAreRefusedAndUnservableReadsFailAlone) {
    if (TargetIsWindows()) GTEST_SKIP() << "no mount on Windows";
    folder.Write("in.vdk", ToString(Archives()[0].second));
    folder.Write("Retail.txt", "big.txt\r\nsub\\noise.bin\r\n\r\nsub\\e3.txt\r\n");
    ASSERT_EQ(Mount().status, 0);
    // The compressed file is read (and cached) before the archive shrinks.
    EXPECT_EQ(ReadFileBytes(point / "big.txt"), ToString(TextLikeData(300000, 4)));

    // EROFS, and not a permission error from the 0444 modes, shows that the file system as a whole
    // refuses changes.
    errno = 0;
    EXPECT_LT(::open((point / "big.txt").c_str(), O_WRONLY), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_LT(::open((point / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(::mkdir((point / "folder").c_str(), 0755), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(::rename((point / "big.txt").c_str(), (point / "other.txt").c_str()), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(::unlink((point / "big.txt").c_str()), 0);
    EXPECT_EQ(errno, EROFS);

    // The archive shrinks under the mount: the stored file cannot be served, and
    // the mount stays up for the rest.
    std::filesystem::resize_file(folder / "in.vdk", 100);
    // Opening still succeeds after the archive is cut to 100 bytes; the error comes with the read,
    // as EIO. errno is cleared first because it still holds EROFS from above.
    int fd = ::open((point / "sub" / "noise.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[4096];
    errno = 0;
    EXPECT_LT(::read(fd, buffer, sizeof buffer), 0);
    EXPECT_EQ(errno, EIO);
    ::close(fd);
    EXPECT_TRUE(std::filesystem::is_directory(point / "sub"));
    EXPECT_EQ(Run({"unmount", "mnt"}).status, 0);
}

TEST_F(VdkMount, ATerminationSignalUnmounts) {
    if (TargetIsWindows()) GTEST_SKIP() << "no mount on Windows";
    folder.Write("in.vdk", ToString(Archives()[0].second));
    folder.Write("Retail.txt", "a\r\nb\r\n\r\nc\r\n");
    ProgramOptions options;
    // A local copy lets the lambda hold the path itself instead of capturing the fixture.
    const std::filesystem::path mounted = point;
    options.signalWhen = [mounted](int) { return Mounted(mounted); };
    // With -f the command stays in the foreground, so Run returns once the process has ended.
    // Status 0 means that it shut down in order and was not simply killed by the signal.
    auto run = Run({"mount", "in.vdk", "mnt", "-f", "-q"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Mounted(point));

    // Nothing is mounted any more, so a second unmount has to fail, which confirms that the signal
    // had already done the work.
    auto unmounted = Run({"unmount", "mnt"});
    EXPECT_EQ(unmounted.status, 2);
    EXPECT_NE(unmounted.err.find("cannot unmount"), std::string::npos);
}

}  // namespace
}  // namespace quarrow::testing
