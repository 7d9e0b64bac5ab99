#include "extraction.h"

namespace quarrow::python {
namespace {

std::string Joined(const std::string& folder, const std::string& relative) {
    if (folder.empty() || folder.back() == '/') return folder + relative;
    return folder + "/" + relative;
}

// Writes one entry or raises why it was not written.
// Raised where the archive's file object failed: the run ends, whatever was asked.
struct SourceFailed {};

void WriteOne(OpenArchive& archive, OutputFolder& folder, OpenArchive::Reader& reader, const ListedEntry& entry) {
    if (entry.Path.Safety != PathSafety::Safe) throw EUnsafePath(WhyNotWritten(entry));
    if (!entry.Unwritable.empty()) throw EFCreateError(entry.Unwritable);
    std::unique_ptr<PendingFile> file = folder.Begin(WrittenPath(entry));
    reader->Read(entry.Info.Number, *file);
    if (archive.SourceFailed()) throw SourceFailed{};  // the file is abandoned
    file->Commit();
}

}  // namespace

std::vector<ExtractResult> ExtractEntries(OpenArchive& archive, const ExtractRequest& request) {
    std::vector<const ListedEntry*> entries;
    entries.reserve(request.numbers.size());
    std::uint64_t total = 0;
    for (std::uint32_t number : request.numbers) {
        entries.push_back(&archive.Find(number));
        total += entries.back()->Info.Size;
    }
    // A damaged archive of a few kilobytes may claim terabytes.
    const std::optional<std::uint64_t> free = FreeSpaceFor(request.folder);
    if (!request.force && free && total > *free)
        throw EDiskFull("nothing written: the entries make " + std::to_string(total) + " bytes, more than the " +
                        std::to_string(*free) + " bytes free for " + request.folder +
                        " (force=True writes them anyway)");

    const bool utf8 = !archive.Listing().Encoding().empty();
    OutputFolder folder(request.folder, {request.followLinks, utf8});
    std::vector<ExtractResult> results;
    for (const ListedEntry* entry : entries) {
        ExtractResult result;
        result.number = entry->Info.Number;
        try {
            OpenArchive::Reader reader(archive);
            WriteOne(archive, folder, reader, *entry);
            result.path = Joined(request.folder, WrittenPath(*entry));
        } catch (const SourceFailed&) {
            break;  // the caller raises the file object's failure
        } catch (const Failure& failure) {
            if (!request.keepGoing) throw;
            result.kind = failure.KindName();
            result.message = failure.Message();
        }
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace quarrow::python
