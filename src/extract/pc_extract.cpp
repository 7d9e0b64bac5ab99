/*
 * Extracts the present entries in table order. For each, the header word chooses between decoding
 * and plain copying, and the name list line of the same number chooses the output path. The
 * decoder and the copier both take the archive at the position just after the header, so nothing
 * may move it in between.
 */
#include "extract/pc_extract.h"

#include "archive/entry_index.h"
#include "driver/progress.h"
#include "extract/decompress.h"
#include "extract/entry_header.h"
#include "extract/file_streams.h"
#include "extract/output_paths.h"
#include "extract/stored_copy.h"
#include "platform/file_stream.h"
#include "platform/paths.h"
#include "platform/string_list.h"

namespace quarrow {
namespace {

std::uint32_t ReadEntryHeaderWord(FileStream& archive) {
    // Bytes of a header that the archive does not hold count as zero.
    std::uint8_t bytes[kEntryHeaderSize] = {};
    archive.Read(bytes, sizeof bytes);
    return layout::LoadLittleEndian32(bytes);
}

}  // namespace

std::uint32_t InputSpan(const EntryIndex& index, Edition edition, std::uint32_t entry) {
    std::uint32_t next = entry + 1;
    // With offsets 100, marker, 300, entry 0 spans 200 bytes. A retail table keeps the marker as
    // the end, giving 0xFFFFFFFF - 100; that exceeds kUnboundedSpan, so decoding also stops at the
    // unpacked size.
    if (edition == Edition::EditionDemo || edition == Edition::EditionPcShareware) {
        while (next < index.EntryCount && index.EntryOffsets[next] == kNoEntry) ++next;
    }
    return index.EntryOffsets[next] - index.EntryOffsets[entry];
}

void ExtractPcArchive(const Extraction& run) {
    const EntryIndex& index = run.index;
    // Both outlive the loop because the copier's leftover bytes can reach a later entry's output;
    // making them anew per entry, or changing the entry order, could change the files.
    DecodeCells cells;
    StoredCopier storedCopier;

    BeginProgress(run.console);
    for (std::uint32_t i = 0; i < index.EntryCount; ++i) {
        if (index.EntryPresent[i]) {
            run.archiveStream.Seek(index.EntryOffsets[i]);
            EntryHeader header = ParseEntryHeader(ReadEntryHeaderWord(run.archiveStream));

            EntryTarget target = PcEntryTarget(run.outputFolder, run.nameList.Item(i), i);
            if (!target.folder.empty() && !FolderExists(target.folder)) ForceFolders(target.folder);

            OutputFile output(target.path);
            if (header.compressed) {
                ArchiveSource source(run.archiveStream);
                DecompressEntry(source, output, InputSpan(index, run.edition, i), header.unpackedSize, cells);
            } else {
                storedCopier.Copy(run.archiveStream, output, header.unpackedSize);
            }
            output.Close();
        }
        // Absent entries count too, so progress reaches EntryCount.
        ShowProgress(run.console, i + 1, index.EntryCount);
    }
    EndProgress(run.console);
}

}  // namespace quarrow
