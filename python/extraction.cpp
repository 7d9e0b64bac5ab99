/*
 * Writes the entries of a request in two stages. The requested numbers become one sorted plan,
 * which is checked as a whole for collisions and free space, so those refusals come before the
 * output folder is opened. The plan's items are then taken one at a time: Prepare reads through a
 * borrowed reader, Commit settles the outcome, and the result joins the report. A failure either
 * ends the run as an exception or is recorded in its result, as keepGoing decides.
 */
#include "extraction.h"

#include <algorithm>

namespace quarrow::python {
namespace {

// Adds a slash only where one is needed: "out" and "a/b" give "out/a/b", "out/" gives the same,
// and an empty folder leaves the relative path as it is.
std::string Joined(const std::string& folder, const std::string& relative) {
    if (folder.empty() || folder.back() == '/') return folder + relative;
    return folder + "/" + relative;
}

CollisionMode CollisionsNamed(const std::string& word) {
    if (word == "warn") return CollisionMode::Warn;
    if (word == "rename") return CollisionMode::Rename;
    if (word == "error") return CollisionMode::Error;
    Raise<EBadArgument>("collisions must be \"warn\", \"rename\" or \"error\", not \"" + word + "\"");
}

// The library's failure of that kind, raised.
[[noreturn]] void RaiseAs(const ExtractFailure& failure) {
// Expands to one comparison for each kind in the library's list, #KindClass being the class name
// as text. A kind that matches none falls through to EWriteError below.
#define QUARROW_RAISE_KIND(KindClass, PythonClass) \
    if (failure.Kind == #KindClass) RaiseSystem<KindClass>(failure.SystemCode, failure.SystemPath, failure.Message);
    QUARROW_FAILURE_KINDS(QUARROW_RAISE_KIND)
#undef QUARROW_RAISE_KIND
    RaiseSystem<EWriteError>(failure.SystemCode, failure.SystemPath, failure.Message);
}

}  // namespace

ExtractReport ExtractEntries(OpenArchive& archive, const ExtractRequest& request) {
    ExtractOptions options;
    options.Collisions = CollisionsNamed(request.collisions);
    options.FollowLinks = request.followLinks;
    std::vector<std::uint32_t> numbers = request.numbers;
    // unique drops only neighbouring repeats, so the sort must come first: 7, 3, 7 becomes 3, 7.
    // It also puts the results in number order.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<ListedEntry> entries;
    entries.reserve(numbers.size());
    for (std::uint32_t number : numbers) entries.push_back(archive.Find(number));

    const ExtractionPlan plan = PlanExtraction(archive.Opened(), entries, options);
    if (auto refusal = CollisionRefusal(plan, options)) {
        std::string message = refusal->Message;
        for (const ExtractMessage& said : plan.Messages)
            if (said.Error) message += "; " + said.Text;
        Raise<EPathsCollide>(message);
    }
    if (!request.force)
        if (auto shortfall = SpaceShortfall(plan, request.folder))
            Raise<EDiskFull>(shortfall->Message + " (force=True writes them anyway)");

    ExtractReport report;
    report.planned = plan.Messages;
    OutputFolder folder(request.folder, {request.followLinks, !archive.Opened().Listing().Encoding().empty()});
    EntryWriter writer(folder, archive.Opened().Extents(), options);
    for (const ExtractItem& item : plan.Items) {
        ExtractResult result;
        result.number = item.Entry->Info.Number;
        if (item.Refused) {
            if (!request.keepGoing) RaiseAs(*item.Refused);
            result.failure = item.Refused;
            report.results.push_back(std::move(result));
            continue;
        }
        ReaderPool::Borrowed reader = archive.Reader();
        EntryWriter::Prepared prepared = writer.Prepare(*reader, item);
        // Has to stand between Prepare and Commit: a failed source read raises nothing by itself,
        // and Commit would go on with what was read.
        if (archive.SourceFailed()) break;  // the file is abandoned; the caller raises the file object's failure
        const ExtractOutcome outcome = writer.Commit(prepared, item);
        result.messages = outcome.Messages;
        if (outcome.Failure) {
            if (!request.keepGoing) RaiseAs(*outcome.Failure);
            result.failure = outcome.Failure;
        } else if (outcome.What != ExtractOutcome::Result::Kept) {
            result.path = Joined(request.folder, outcome.Path);
        }
        report.results.push_back(std::move(result));
    }
    return report;
}

}  // namespace quarrow::python
