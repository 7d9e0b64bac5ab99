#include "extract/mac_extract.h"

#include <vector>

#include "archive/entry_index.h"
#include "driver/progress.h"
#include "extract/file_streams.h"
#include "platform/failure.h"
#include "platform/file_stream.h"
#include "platform/paths.h"

namespace quarrow {
namespace {

constexpr std::uint32_t kTerrainSize = 8192;

std::uint32_t BigEndian16(const std::uint8_t* bytes) { return std::uint32_t{bytes[0]} << 8 | bytes[1]; }

}  // namespace

std::string GuessExtension(std::uint32_t entry, const std::uint8_t* bytes, std::uint32_t length) {
    // Each test that holds replaces the choice before it: the last one decides.
    std::string extension = ".xxx";
    if (length >= 4 && std::uint64_t{BigEndian16(bytes)} * BigEndian16(bytes + 2) + 4 == length) extension = ".img";
    if (length == kTerrainSize) extension = entry % 2 == 0 ? ".fog" : ".ter";
    if (entry == 190 || entry == 193 || entry == 196) extension = ".til";
    if (length >= 4 && bytes[0] == 0x00 && bytes[1] == 0x01 && bytes[2] == 0x00 && bytes[3] == 0x01) extension = ".snd";
    return extension;
}

void ExtractMacArchive(const Extraction& run) {
    const EntryIndex& index = run.index;
    // One buffer for all entries: where the archive ends early, an entry keeps the
    // bytes an earlier entry left in it (zeros past the length it had).
    std::vector<std::uint8_t> buffer;

    BeginProgress(run.console);
    for (std::uint32_t i = 0; i < index.EntryCount; ++i) {
        if (index.EntryPresent[i]) {
            // The entry runs to the next pair's offset, or to the archive's end.
            auto length = static_cast<std::int32_t>(index.EntryOffsets[i + 1] - index.EntryOffsets[i]);
            if (length < 0) Raise<ERangeError>("Range check error");
            run.archiveStream.Seek(index.EntryOffsets[i]);
            OrOutOfMemory([&] { buffer.resize(static_cast<std::size_t>(length)); });
            run.archiveStream.Read(buffer.data(), buffer.size());

            auto size = static_cast<std::uint32_t>(length);
            OutputFile output(JoinPath(run.outputFolder, std::to_string(i) + GuessExtension(i, buffer.data(), size)));
            output.Write(buffer.data(), buffer.size());
            output.Close();
        }
        ShowProgress(run.console, i + 1, index.EntryCount);
    }
    EndProgress(run.console);
}

}  // namespace quarrow
