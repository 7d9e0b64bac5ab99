#include "mac_extract.h"

#include "platform/paths.h"
#include "quarrow/file_sink.h"
#include "progress.h"

namespace quarrow {

void ExtractMacArchive(const Extraction& run) {
    const Archive& archive = run.archive;
    BeginProgress(run.console);
    for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
        if (archive.IsPresent(i)) {
            // A negative length fails here, before the entry's file exists.
            EntryPath path = run.reader.PathOf(i, nullptr);
            FileSink output(JoinPath(run.outputFolder, path.Relative));
            run.reader.Read(i, output);
            output.Close();
        }
        ShowProgress(run.console, i + 1, archive.EntryCount());
    }
    EndProgress(run.console);
}

}  // namespace quarrow
