/*
 * Verifies the selected entries of one archive and prints a report of the damage, as text or JSON.
 * TestCommandLine binds the options and hands back a closure that calls RunTest with them. RunTest
 * lists the entries, has CheckEntries verify them on several threads, and gathers each damaged
 * entry both as a JSON object and as text lines; the format asked for decides only at the end
 * which of the two is printed. Problems of the archive's head are looked up after the entries but
 * printed before them.
 */
#include <nlohmann/json.hpp>

#include "command_options.h"
#include "commands.h"
#include "progress_line.h"
#include "text.h"

namespace quarrow::vdk {

int RunTest(const CommonOptions& common, const TestOptions& options) {
    Output output(common.quiet);
    Session session(common, output);
    Selection selection(common.selects, common.excludes, common.caseSensitive);
    // Verify finds the overlaps itself.
    std::vector<ListedEntry> entries = session.Entries(selection, Session::Flags::WithoutOverlaps);

    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.Info.Size;
    ProgressLine progress(session.ShowProgress(), total, "testing: ", entries.size());
    nlohmann::ordered_json damaged = nlohmann::ordered_json::array();
    std::size_t damagedCount = 0;
    std::string lines;
    // Each entry's problems are the same on any number of threads; they come, and
    // are reported, in table order. Only the damaged entries' are kept.
    auto take = [&](std::size_t k, std::vector<EntryProblem>& problems) {
        // k is a position in `entries`, not an entry number: when one entry is selected, k is 0
        // whatever its number in the table.
        const ListedEntry& entry = entries[k];
        if (problems.empty()) return;
        ++damagedCount;
        nlohmann::ordered_json object;
        object["entry"] = entry.Info.Number;
        // dump() throws on a string that is not valid UTF-8, so the name goes in with its bad
        // bytes replaced; name_hex then keeps the bytes that this loses.
        object["name"] = ReplaceInvalidUtf8(entry.Name);
        if (!IsValidUtf8(entry.Name)) object["name_hex"] = Hex(entry.NameBytes());
        object["problems"] = nlohmann::ordered_json::array();
        for (const EntryProblem& problem : problems) {
            // A detail may quote a name list line, whose bytes need not be UTF-8.
            object["problems"].push_back({{"kind", problem.Kind}, {"detail", ReplaceInvalidUtf8(problem.Detail)}});
            lines.append(EscapeControls(EntryLabel(entry) + ": " + problem.Kind + ": " + problem.Detail))
                .append(1, '\n');
        }
        damaged.push_back(std::move(object));
    };
    CheckEntries(session.opened(), entries, ThreadCount(options.threads), CheckNaming::Include, take,
                 [&](std::uint64_t bytes, std::uint64_t done) { progress.Reach(bytes, done); });
    // Clears the progress line before the report is printed, so that the two do not share a line
    // on a terminal.
    progress.Finish();

    // The head's own problems come first: a table that does not fit makes every
    // entry past the file's end absent, so no entry would say it.
    const std::vector<EntryProblem> head = ArchiveProblems(session.archive());
    if (options.format == "json") {
        nlohmann::ordered_json report;
        report["tested"] = entries.size();
        report["damaged"] = damagedCount;
        // archive_problems appears only when there is one, while entries is written even when it
        // is an empty array.
        if (!head.empty()) {
            report["archive_problems"] = nlohmann::ordered_json::array();
            for (const EntryProblem& problem : head)
                report["archive_problems"].push_back({{"kind", problem.Kind}, {"detail", problem.Detail}});
        }
        report["entries"] = std::move(damaged);
        output.Data(report.dump(2) + "\n");
    } else {
        for (const EntryProblem& problem : head)
            output.Data(EscapeControls(common.archive + ": " + problem.Kind + ": " + problem.Detail) + "\n");
        output.Data(lines);
        output.Data(std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries") + " tested, " +
                    std::to_string(damagedCount) + " damaged\n");
    }
    output.Flush();
    bool unmatched = session.ReportUnmatched(selection);
    return damagedCount > 0 || !head.empty() || unmatched ? 1 : 0;
}

CommandLine TestCommandLine(CLI::App& vdk) {
    // The parser fills these structs after this function has returned, so the closure that runs
    // the command shares their ownership.
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<TestOptions>();
    CLI::App* command = vdk.add_subcommand("test", "Check the selected entries' structure; write nothing")->alias("t");
    AddArchiveOptions(command, *common);
    AddSelectOptions(command, *common);
    command->add_option("--format", options->format, "text or json")
        ->check(OneOf({"text", "json"}))
        ->type_name("text|json");
    AddThreadsOption(command, options->threads,
                     "Threads that decode (default, or 0: one per core; the results are the same)");
    return {command, [] {}, [common, options] { return RunTest(*common, *options); }};
}

}  // namespace quarrow::vdk
