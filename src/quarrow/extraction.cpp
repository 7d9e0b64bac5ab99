/*
 * Runs one pass over the entry table, in which the callback picks each present entry's path and
 * the reader fills the file there.
 */
#include "extraction.h"

#include "progress.h"

namespace quarrow {

void WalkEntries(const Extraction& run, const std::function<std::string(std::uint32_t)>& outputPathOf) {
    const Archive& archive = run.archive;
    BeginProgress(run.console);
    for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
        if (archive.IsPresent(i)) {
            FileSink output(outputPathOf(i));
            run.reader.Read(i, output);
            output.Close();
        }
        // i + 1 lets the last entry show 100%, and an empty table never gets here to divide by
        // zero.
        ShowProgress(run.console, i + 1, archive.EntryCount());
    }
    EndProgress(run.console);
}

}  // namespace quarrow
