// vdk mount's tree and its FUSE operations, called directly (no kernel mount):
// the tree a full extraction leaves, every read against the extracted bytes, the
// cache of decoded entries, and every change refused.
#include "archive_tree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/served_tree.h"
#include "support/archive_builder.h"
#include "support/archive_bytes.h"
#include "support/memory_streams.h"
#include "support/sample_data.h"
#include "support/temp_folder.h"

namespace quarrow::testing {
namespace {

class MountTree : public ::testing::Test {
protected:
    // Writes the archive and its list, and builds the tree over it.
    vdk::ArchiveTree& Build(const Bytes& archive, const std::string& list, std::uint64_t cacheBytes = 256 << 20,
                            unsigned threads = 1) {
        folder.Write("in.vdk", ToString(archive));
        folder.Write("Retail.txt", list);
        common.archive = (folder / "in.vdk").string();
        common.quiet = true;
        session = std::make_unique<vdk::Session>(common, output);
        Selection everything;
        vdk::ArchiveTree::Settings settings;
        settings.cacheBytes = cacheBytes;
        settings.threads = threads;
        settings.archivePath = common.archive;
        tree = std::make_unique<vdk::ArchiveTree>(*session, session->Entries(everything), settings);
        return *tree;
    }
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

// Many compressed files in two folders and a subfolder, with stored ones among
// them, and their list: file i is "f<i % 2>\\e<i>" or, every fifth, one below.
std::pair<Bytes, std::string> ManyFiles(std::vector<Bytes>& contents) {
    std::vector<PcEntry> entries;
    std::string list;
    for (int i = 0; i < 60; ++i) {
        contents.push_back(i % 7 == 3 ? NoiseData(20000 + 100 * i, i) : TextLikeData(30000 + 500 * i, i));
        entries.push_back(i % 7 == 3 ? PcEntry::Stored(contents.back()) : PcEntry::Compressed(contents.back()));
        list.append("f").append(std::to_string(i % 2)).append(i % 5 == 0 ? "\\below\\e" : "\\e");
        list.append(std::to_string(i)).append("\r\n");
    }
    return {BuildPcArchive(Edition::EditionPcRetail, entries), list};
}

TEST_F(MountTree, ReadersOnManyThreadsShareOneDecodeOfAPiece) {
    auto& t = Build(BuildPcArchive(Edition::EditionPcRetail,
                                   {PcEntry::Compressed(TextLikeData(3 << 20, 3)), PcEntry::Stored(NoiseData(100, 5))}),
                    "a\r\nb\r\n", 64 << 20, 4);
    const std::string expected = ToString(TextLikeData(3 << 20, 3));
    std::vector<std::string> got(8);
    {
        std::vector<std::jthread> readers;
        for (std::string& bytes : got)
            readers.emplace_back([&] {
                std::vector<char> buffer(100000);
                for (std::size_t at = 0; at < expected.size(); at += buffer.size()) {
                    std::optional<std::size_t> n = t.Read("/a", at, buffer.data(), buffer.size());
                    if (!n) return;
                    bytes.append(buffer.data(), *n);
                }
            });
    }
    for (const std::string& bytes : got) EXPECT_TRUE(bytes == expected);
    EXPECT_EQ(t.Decodes(), 1u);
}

TEST_F(MountTree, TheFilesAWalkerReadsNextAreDecodedAheadOnce) {
    std::vector<Bytes> contents;
    auto [archive, list] = ManyFiles(contents);
    auto& t = Build(archive, list, 64 << 20, 4);
    // The first file of the walk: the ones after it are decoded without a read.
    ReadAll("/f0/below/e0");
    for (int wait = 0; wait < 500 && t.Decodes() < 5; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(t.Decodes(), 5u);
    // Read as a walk goes, each file is its entry's bytes, and each compressed
    // entry was decoded once.
    std::size_t compressed = 0;
    for (const std::string top : {"/f0", "/f1"}) {
        for (const std::string& below : {top + "/below", top}) {
            std::vector<std::string> names;
            ASSERT_TRUE(t.List(below, names));
            for (const std::string& name : names) {
                if (t.Find(below + "/" + name)->folder) continue;
                const int i = std::stoi(name.substr(1));
                EXPECT_TRUE(ReadAll(below + "/" + name, 8192) == ToString(contents[i])) << name;
                compressed += i % 7 == 3 ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(compressed, 51u);
    EXPECT_EQ(t.Decodes(), compressed);
}

TEST_F(MountTree, DecodingAheadStaysWithinItsBudget) {
    std::vector<Bytes> contents;
    auto [archive, list] = ManyFiles(contents);
    Build(archive, list);
    // A cache of 8 MiB decodes at most 1 MiB ahead: three pieces of 300 KB.
    vdk::DecodedPieces pieces(session->opened().Readers(), 8 << 20, 2);
    std::vector<vdk::AheadItem> items;
    for (std::uint32_t entry : {0u, 1u, 2u, 4u, 5u}) items.push_back({{entry, 0, 0, 300 << 10}, true, entry});
    EXPECT_EQ(pieces.Ahead(items), 3u);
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

// What a read as the kernel asks for it answers, and where its bytes lie.
std::string ReadAnswer(ServedTree& served, fuse_ino_t node, std::size_t n, off_t offset) {
    ServedTree::ReadAnswer answer;
    if (const int error = served.Read(node, n, offset, answer))
        return std::string("(").append(std::strerror(error)) + ")";
    if (!answer.range) return std::string(answer.bytes.data(), answer.bytes.size()) + " (in memory)";
    std::string bytes(answer.range->length, '\0');
    bytes.resize(answer.range->file->ReadAt(answer.range->position, bytes.data(), bytes.size()));
    return bytes + " (in the archive's file)";
}

TEST_F(MountTree, TheKernelsRequestsAreAnsweredByNodeNumber) {
    auto& t = Build(BuildPcArchive(Edition::EditionPcRetail,
                                   {PcEntry::Stored(ToBytes("hello")), PcEntry::Compressed(TextLikeData(5000, 9))}),
                    "d\\hello.txt\r\ntext\r\n");
    MountSettings settings;
    settings.modified = 1700000000;
    ServedTree served(t, settings);
    fuse_entry_param d{}, hello{}, text{}, missing{};
    ASSERT_EQ(served.Lookup(FUSE_ROOT_ID, "d", d), 0);
    EXPECT_EQ(d.attr.st_mode, S_IFDIR | 0555);
    ASSERT_EQ(served.Lookup(d.ino, "hello.txt", hello), 0);
    EXPECT_EQ(hello.attr.st_mode, S_IFREG | 0444);
    EXPECT_EQ(hello.attr.st_size, 5);
    EXPECT_EQ(hello.attr.st_mtim.tv_sec, 1700000000);
    EXPECT_EQ(hello.attr.st_uid, ::getuid());
    // A missing name is answered so that the kernel keeps it as missing.
    EXPECT_EQ(served.Lookup(d.ino, "nothing", missing), ENOENT);
    EXPECT_EQ(missing.ino, 0u);
    EXPECT_GT(missing.entry_timeout, 0);
    // A path keeps its number; numbers never given are unknown.
    fuse_entry_param again{};
    ASSERT_EQ(served.Lookup(d.ino, "hello.txt", again), 0);
    EXPECT_EQ(again.ino, hello.ino);
    struct stat info {};
    EXPECT_EQ(served.Attributes(hello.ino, info), 0);
    EXPECT_EQ(info.st_size, 5);
    EXPECT_EQ(served.Attributes(9999, info), ENOENT);

    // Listings from any place; each name with its node, as a listing with
    // attributes gives them.
    std::vector<ServedTree::Listed> names;
    ASSERT_EQ(served.List(FUSE_ROOT_ID, 0, names), 0);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].name, ".");
    EXPECT_EQ(names[2].name, "d");
    EXPECT_EQ(served.Entry(FUSE_ROOT_ID, names[2]).ino, d.ino);
    EXPECT_EQ(served.Entry(FUSE_ROOT_ID, names[0]).ino, 0u);  // "."
    EXPECT_EQ(names[3].name, "text");
    names.clear();
    ASSERT_EQ(served.List(FUSE_ROOT_ID, 3, names), 0);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, "text");
    // A name gets its node as its entry goes to the kernel, not before.
    EXPECT_EQ(served.Attributes(hello.ino + 1, info), ENOENT);
    text = served.Entry(FUSE_ROOT_ID, names[0]);
    EXPECT_EQ(text.ino, hello.ino + 1);
    EXPECT_EQ(text.attr.st_size, 5000);
    EXPECT_EQ(served.List(hello.ino, 0, names), ENOTDIR);
    EXPECT_EQ(served.OpenFolder(hello.ino), ENOTDIR);
    EXPECT_EQ(served.OpenFolder(d.ino), 0);

    fuse_file_info file{};
    EXPECT_EQ(served.Open(hello.ino, O_RDONLY, file), 0);
    EXPECT_EQ(file.keep_cache, 1u);
    EXPECT_EQ(served.Open(d.ino, O_RDONLY, file), EISDIR);
    for (int flags : {O_WRONLY, O_RDWR, O_RDONLY | O_TRUNC})
        EXPECT_EQ(served.Open(hello.ino, flags, file), EROFS) << flags;
    served.KernelOpens(true);
    EXPECT_EQ(served.Open(hello.ino, O_RDONLY, file), ENOSYS);

    // A stored file is answered as a range of the archive's file, a compressed
    // one from memory.
    EXPECT_EQ(ReadAnswer(served, hello.ino, 16, 1), "ello (in the archive's file)");
    EXPECT_EQ(ReadAnswer(served, text.ino, 16, 4990), ToString(TextLikeData(5000, 9)).substr(4990) + " (in memory)");
    EXPECT_EQ(ReadAnswer(served, text.ino, 7, 6000), " (in memory)");
    // Before the mount serves, nothing can be offered to the kernel.
    EXPECT_FALSE(served.Offer("/text", 0, std::span<const std::uint8_t>()));

    // An archive that shrinks under the mount: its stored bytes cannot be served.
    std::filesystem::resize_file(folder / "in.vdk", 20);
    EXPECT_EQ(ReadAnswer(served, hello.ino, 5, 0), std::string("(").append(std::strerror(EIO)) + ")");
}

}  // namespace
}  // namespace quarrow::testing
