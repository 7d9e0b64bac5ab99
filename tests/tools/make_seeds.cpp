// Writes the fuzzers' seed corpus, made by the archive builder and the encoder:
//   make_seeds FOLDER   ->  FOLDER/decoder/*, FOLDER/index/*, FOLDER/whole/*
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "quarrow/lz_encoder.h"
#include "support/archive_builder.h"
#include "support/sample_archive.h"
#include "support/sample_data.h"

using namespace quarrow;
using namespace quarrow::testing;

namespace {

// Creates the folders on the way, and replaces a seed left by an earlier run.
void Put(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, whatever the byte order of the machine: 600 (0x258) becomes 58 02 00 00.
Bytes Word(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Decoder input: span, unpacked size, the three cells, the stream.
Bytes DecoderSeed(std::uint32_t span, std::uint32_t size, const Bytes& stream) {
    // The stream goes last because it has no length of its own in the seed: it is whatever remains
    // after the fixed fields.
    return Join({Word(span), Word(size), {0, 0, 0, 0}, stream});
}

// Whole-run input: the name list's length (16 bits), the list, the archive.
Bytes WholeSeed(const std::string& list, const Bytes& archive) {
    // The length is written low byte first and has only 16 bits, so a list must stay below 65536
    // bytes. The archive needs no length, as it takes the rest.
    return Join({{static_cast<std::uint8_t>(list.size()), static_cast<std::uint8_t>(list.size() >> 8)},
                 ToBytes(list),
                 archive});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    std::filesystem::path root = argv[1];

    Bytes text = TextLikeData(600, 1);
    Bytes encoded = LzEncode(text);
    // The span is 10 for a stream of six bytes, because it includes the entry's four header bytes,
    // as in the next seed.
    Put(root / "decoder/worked-example", DecoderSeed(10, 9, {0x07, 0x61, 0x62, 0x63, 0x00, 0x30}));
    Put(root / "decoder/text", DecoderSeed(static_cast<std::uint32_t>(encoded.size() + 4), 600, encoded));
    // The stream unpacks to 600 bytes, but this seed asks for 3000 and allows a span far beyond
    // the stream's end, so the decoder has to cope with input that runs out.
    Put(root / "decoder/past-the-end", DecoderSeed(100000, 3000, encoded));
    // The span is 256 below 2^32, so adding an offset of 256 or more to it in 32 bits would wrap
    // round.
    Put(root / "decoder/unbounded-span", DecoderSeed(0xFFFFFF00, 2000, encoded));
    Put(root / "decoder/runs", DecoderSeed(2000, 4000, LzEncode(RunData(4000, 2))));

    // One of each case: stored, marker, compressed and stored but empty. The same four entries go
    // into each PC edition, so those seeds differ only by edition.
    std::vector<PcEntry> mixed = {PcEntry::Stored(ToBytes("stored bytes")), PcEntry::Marker(),
                                  PcEntry::Compressed(TextLikeData(500, 3)), PcEntry::Stored({})};
    std::vector<MacEntry> mac = {MacEntry::Of(Bytes(40, 1)), MacEntry::Absent(),
                                 MacEntry::Of({0x00, 0x02, 0x00, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}),
                                 MacEntry::Of({0x00, 0x01, 0x00, 0x01, 9})};
    Put(root / "index/demo", BuildPcArchive(Edition::EditionDemo, mixed));
    Put(root / "index/pc-retail", BuildPcArchive(Edition::EditionPcRetail, mixed));
    Put(root / "index/pc-shareware", BuildPcArchive(Edition::EditionPcShareware, mixed));
    Put(root / "index/mac-shareware", BuildMacArchive(mac));
    Put(root / "index/mac-retail", BuildMacRetailArchive());
    // A single byte, too short to hold even one 32-bit word.
    Put(root / "index/short", {0x19});

    // Four lines for the four entries of `mixed`; the blank second line falls on the marker.
    const std::string list = "a.txt\r\n\r\ndata\\b.bin\r\nc\\d\\e\r\n";
    Put(root / "whole/demo", WholeSeed(list, BuildPcArchive(Edition::EditionDemo, mixed)));
    Put(root / "whole/pc-retail", WholeSeed(list, BuildPcArchive(Edition::EditionPcRetail, mixed)));
    Put(root / "whole/pc-shareware", WholeSeed(list, BuildPcArchive(Edition::EditionPcShareware, mixed)));
    // An empty list gives a length of zero, and the archive follows at once.
    Put(root / "whole/mac-shareware", WholeSeed("", BuildMacArchive(mac)));
    // The name points above the output folder, which brings the handling of refused paths into the
    // corpus.
    Put(root / "whole/unsafe-line",
        WholeSeed("..\\up\r\n", BuildPcArchive(Edition::EditionPcRetail, {PcEntry::Stored({1})})));
    auto sample = MakeSampleArchive();
    Put(root / "whole/sample", WholeSeed(sample.nameList, sample.archive));
    return 0;
}
