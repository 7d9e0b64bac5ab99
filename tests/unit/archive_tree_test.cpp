// vdk mount's tree and its FUSE operations, called directly (no kernel mount):
// the tree a full extraction leaves, every read against the extracted bytes, the
// cache of decoded entries, and every change refused.
#include "archive_tree.h"

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/posix/fuse_operations.h"
#include "support/archive_builder.h"
#include "support/archive_bytes.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

// Each test calls Build once and then works on the tree directly. The archive is a real file in a
// temporary folder, because the session opens it by path.
class MountTree : public ::testing::Test {
protected:
    // Writes the archive and its list, and builds the tree over it.
    vdk::ArchiveTree& Build(const Bytes& archive, const std::string& list, std::uint64_t cacheBytes = 256 << 20) {
        folder.Write("in.vdk", ToString(archive));
        folder.Write("Retail.txt", list);
        common.archive = (folder / "in.vdk").string();
        common.quiet = true;
        // The list has to be on disk and the options filled in before the session is made from
        // them.
        session = std::make_unique<vdk::Session>(common, output);
        Selection everything;
        tree = std::make_unique<vdk::ArchiveTree>(*session, session->Entries(everything), cacheBytes);
        return *tree;
    }
    // The next offset is the number of bytes gathered so far. A failed read ends the loop just as
    // the end of the file does, so tests must compare the returned bytes to notice a failure.
    std::string ReadAll(const std::string& path, std::size_t piece = 4096) {
        std::string bytes;
        std::vector<char> buffer(piece);
        for (;;) {
            std::optional<std::size_t> got = tree->Read(path, bytes.size(), buffer.data(), piece);
            if (!got || *got == 0) return bytes;
            bytes.append(buffer.data(), *got);
        }
    }

    // Members are destroyed in reverse order: the tree goes before the session it was built on,
    // and the folder goes last, after everything that uses its files.
    TempFolder folder;
    vdk::CommonOptions common;
    vdk::Output output{true};
    std::unique_ptr<vdk::Session> session;
    std::unique_ptr<vdk::ArchiveTree> tree;
};

TEST_F(MountTree, FoldersFilesAndTheirBytes) {
    auto& t = Build(BuildPcArchive(Edition::EditionPcRetail,
                                   {PcEntry::Compressed(TextLikeData(30000, 1)), PcEntry::Stored(NoiseData(5000, 2)),
                                    PcEntry::Stored(ToBytes("first")), PcEntry::Stored(ToBytes("second")),
                                    PcEntry::Stored(ToBytes("a file")), PcEntry::Stored(ToBytes("below")),
                                    PcEntry::Stored(ToBytes("up"))}),
                    "maps\\North.map\r\nsnd\\noise.raw\r\ndup.txt\r\ndup.txt\r\nx\r\nx\\y.txt\r\n..\\up\r\n");
    std::vector<std::string> names;
    ASSERT_TRUE(t.List("/", names));
    // Names are expected in the order of their first appearance in the list, not sorted, and
    // dup.txt only once.
    EXPECT_EQ(names, (std::vector<std::string>{"maps", "snd", "dup.txt", "x"}));
    EXPECT_TRUE(t.Find("/maps")->folder);
    EXPECT_EQ(t.Find("/maps/North.map")->size, 30000u);
    EXPECT_FALSE(t.Find("/up"));
    EXPECT_FALSE(t.Find("/maps/missing"));
    // The folder wins over the file of its path; the later of two entries is seen.
    EXPECT_TRUE(t.Find("/x")->folder);
    EXPECT_EQ(ReadAll("/x/y.txt"), "below");
    EXPECT_EQ(ReadAll("/dup.txt"), "second");
    EXPECT_EQ(ReadAll("/maps/North.map", 1000), ToString(TextLikeData(30000, 1)));
    // 777 does not divide 5000, so six full pieces are followed by a short one of 338 bytes.
    EXPECT_EQ(ReadAll("/snd/noise.raw", 777), ToString(NoiseData(5000, 2)));

    // Reads at any offset; past the end nothing.
    char bytes[10];
    // The file has 30000 bytes, so from 29995 only 5 of the 10 requested are left.
    EXPECT_EQ(t.Read("/maps/North.map", 29995, bytes, 10), std::optional<std::size_t>(5));
    EXPECT_EQ(std::string(bytes, 5), ToString(TextLikeData(30000, 1)).substr(29995));
    // An offset past the end is a successful read of zero bytes; an empty optional would mean
    // failure.
    EXPECT_EQ(t.Read("/maps/North.map", 40000, bytes, 10), std::optional<std::size_t>(0));
}

TEST_F(MountTree, ACompressedEntryIsDecodedOnceWhileCached) {
    // Two decoded entries take 200000 bytes, so the limit of 250000 holds both and nothing has to
    // be dropped.
    auto& t = Build(BuildPcArchive(Edition::EditionPcRetail,
                                   {PcEntry::Compressed(TextLikeData(100000, 3)),
                                    PcEntry::Compressed(TextLikeData(100000, 4)), PcEntry::Stored(NoiseData(100, 5))}),
                    "a\r\nb\r\nc\r\n", 250000);
    EXPECT_EQ(ReadAll("/a"), ToString(TextLikeData(100000, 3)));
    EXPECT_EQ(t.Decodes(), 1u);
    ReadAll("/a");
    EXPECT_EQ(t.Decodes(), 1u);  // rereads and seeks cost no decode
    ReadAll("/c");
    EXPECT_EQ(t.Decodes(), 1u);  // stored: read in place
    // Both fit the cache; a third read of /a after /b costs nothing either.
    ReadAll("/b");
    ReadAll("/a");
    // Only /b added a decode; /a was still cached.
    EXPECT_EQ(t.Decodes(), 2u);
    EXPECT_LE(t.CachedBytes(), 250000u);
}

TEST_F(MountTree, EntriesLargerThanTheCacheAreDecodedInWindowsWithinIt) {
    // The entry is 3 MiB and the cache 2 MiB, so the decoded entry cannot be kept whole.
    auto& t = Build(BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Compressed(TextLikeData(3 << 20, 6)),
                                                              PcEntry::Compressed(TextLikeData(1000, 7))}),
                    "big\r\nsmall\r\n", 2 << 20);
    EXPECT_EQ(ReadAll("/big", 128 << 10), ToString(TextLikeData(3 << 20, 6)));
    // The 24 reads of 128 KiB go forward, eight to a window, so each window is decoded once and
    // not once per read.
    EXPECT_EQ(t.Decodes(), 3u);  // three windows of 1 MiB
    EXPECT_LE(t.CachedBytes(), 2u << 20);
    EXPECT_EQ(ReadAll("/small"), ToString(TextLikeData(1000, 7)));
}

TEST_F(MountTree, DamagedEntriesReadAsAFullRunWritesThem) {
    std::vector<PcEntry> entries = {PcEntry::Stored(NoiseData(5000, 7)), PcEntry::Compressed(TextLikeData(4000, 8)),
                                    PcEntry::Stored(ToBytes("short"))};
    // The headers now promise more than the entries hold: 6000 bytes where the text has 4000, and
    // below 9000 where five bytes are stored. Bit 0x20000000 keeps entry 1 marked as compressed.
    entries[1].header = 6000 | 0x20000000u;
    entries[2].header = 9000;
    Bytes archive = BuildPcArchive(Edition::EditionPcRetail, entries);
    Build(archive, "e0\r\ne1\r\ne2\r\n");
    // Read backwards: the reader brings the carried state up by itself.
    std::string e2 = ReadAll("/e2"), e1 = ReadAll("/e1"), e0 = ReadAll("/e0");
    Archive opened = Archive::Open((folder / "in.vdk").string());
    EntryReader reader(opened);
    // One reader takes the entries in archive order, so state carries from each to the next as in
    // a full run. Its output is the reference for the backward reads.
    for (const auto& [entry, bytes] : {std::pair{0u, e0}, std::pair{1u, e1}, std::pair{2u, e2}}) {
        MemorySink sink;
        reader.Read(entry, sink);
        EXPECT_EQ(bytes, ToString(sink.Bytes())) << entry;
    }
    // The size comes from the header, not from the five bytes stored.
    EXPECT_EQ(e2.size(), 9000u);
}

TEST_F(MountTree, OperationsServeTheTreeAndRefuseEveryChange) {
    auto& t = Build(BuildPcArchive(Edition::EditionPcRetail,
                                   {PcEntry::Stored(ToBytes("hello")), PcEntry::Compressed(TextLikeData(5000, 9))}),
                    "d\\hello.txt\r\ntext\r\n");
    MountSettings settings;
    settings.modified = 1700000000;
    // The result is a table of function pointers, so the test can call each operation as the FUSE
    // library would.
    fuse_operations ops = ReadOnlyOperations(t, settings);
    struct stat info {};
    ASSERT_EQ(ops.getattr("/d/hello.txt", &info, nullptr), 0);
    // An exact match on the mode also shows that no write bit is set.
    EXPECT_EQ(info.st_mode, S_IFREG | 0444);
    EXPECT_EQ(info.st_size, 5);
    EXPECT_EQ(info.st_mtim.tv_sec, 1700000000);
    // The test sets no owner in the settings, and the files then belong to the user running the
    // process.
    EXPECT_EQ(info.st_uid, ::getuid());
    ASSERT_EQ(ops.getattr("/d", &info, nullptr), 0);
    EXPECT_EQ(info.st_mode, S_IFDIR | 0555);
    EXPECT_EQ(ops.getattr("/nothing", &info, nullptr), -ENOENT);

    fuse_file_info file{};
    file.flags = O_RDONLY;
    EXPECT_EQ(ops.open("/d/hello.txt", &file), 0);
    char buffer[16];
    // Offset 1 of five bytes leaves four, though the buffer has room for 16.
    EXPECT_EQ(ops.read("/d/hello.txt", buffer, sizeof buffer, 1, &file), 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    // O_RDONLY is 0 on Linux, so O_RDONLY | O_TRUNC passes a look at the access mode alone;
    // truncation has to be refused separately.
    for (int flags : {O_WRONLY, O_RDWR, O_RDONLY | O_TRUNC}) {
        file.flags = flags;
        EXPECT_EQ(ops.open("/d/hello.txt", &file), -EROFS) << flags;
    }
    EXPECT_EQ(ops.write("/d/hello.txt", "x", 1, 0, &file), -EROFS);
    EXPECT_EQ(ops.create("/new", 0644, &file), -EROFS);
    EXPECT_EQ(ops.mkdir("/e", 0755), -EROFS);
    EXPECT_EQ(ops.unlink("/text"), -EROFS);
    EXPECT_EQ(ops.rmdir("/d"), -EROFS);
    EXPECT_EQ(ops.rename("/text", "/other", 0), -EROFS);
    EXPECT_EQ(ops.truncate("/text", 0, nullptr), -EROFS);
    EXPECT_EQ(ops.chmod("/text", 0777, nullptr), -EROFS);

    // An archive that shrinks under the mount: its stored bytes cannot be served.
    std::filesystem::resize_file(folder / "in.vdk", 20);
    EXPECT_EQ(ops.read("/d/hello.txt", buffer, 5, 0, &file), -EIO);
}

}  // namespace
}  // namespace quarrow::testing
