// vdk info: the archive-level facts in one place, for people and for scripts.
#include <nlohmann/json.hpp>

#include "command_options.h"
#include "commands.h"
#include "text.h"

namespace quarrow::vdk {

// Gathers the totals once and prints them as JSON or as labelled lines. Failures travel as
// exceptions, so a normal return is always 0.
int RunInfo(const CommonOptions& common, const InfoOptions& options) {
    Output output(common.quiet);
    Session session(common, output);
    Selection everything;
    // Holds only entries that are present; the absent ones are worked out from the total count
    // below. The overlap check is left out because none of the facts printed here uses it.
    const std::vector<ListedEntry> present = session.Entries(everything, Session::Flags::WithoutOverlaps);
    const Archive& archive = session.archive();

    std::uint64_t size = 0, packed = 0;
    for (const ListedEntry& entry : present) {
        size += entry.Info.Size;
        packed += entry.Info.Packed;
    }
    const std::uint32_t entries = archive.EntryCount();
    // Widened to 64 bits so the subtractions below are done in that width: 10 entries with 7 files
    // give 3 absent.
    const std::uint64_t files = present.size();
    const bool listed = !session.NameListPath().empty();

    if (options.format == "json") {
        // The ordered type keeps the fields in the order they are added, where plain json would
        // sort them by name.
        nlohmann::ordered_json facts;
        // dump throws on invalid UTF-8, and a path may hold any bytes, so it is repaired first.
        facts["archive"] = ReplaceInvalidUtf8(common.archive);
        facts["edition"] = EditionKey(archive.Edition());
        facts["archive_bytes"] = archive.Size();
        facts["entries"] = entries;
        facts["files"] = files;
        facts["absent"] = entries - files;
        facts["size"] = size;
        facts["packed"] = packed;
        // Without a name list both fields are still written, as null, so a script finds the same
        // keys each time.
        facts["name_list"] = listed ? nlohmann::ordered_json(ReplaceInvalidUtf8(session.NameListPath())) : nullptr;
        facts["name_list_lines"] = listed ? nlohmann::ordered_json(session.NameListLines()) : nullptr;
        output.Data(facts.dump(2) + "\n");
    } else {
        std::string text;
        // Labels bring their own padding to twelve characters, which keeps the values in one
        // column; a new label must match.
        auto line = [&](const char* label, const std::string& value) {
            text.append(label).append(value).append(1, '\n');
        };
        line("archive:    ", EscapeControls(common.archive) + " (" + std::to_string(archive.Size()) + " bytes)");
        line("edition:    ", std::string(EditionName(archive.Edition())));
        line("entries:    ", std::to_string(entries) + " (" + Counted(files, "file", "files") + ", " +
                                 std::to_string(entries - files) + " absent)");
        line("size:       ", std::to_string(size) + " bytes, " + std::to_string(packed) + " packed");
        // Tested before `listed`, so for this edition no list path is printed in the text form.
        if (archive.Edition() == Edition::EditionMacShareware)
            line("name list:  ", "none (the edition names its entries by number)");
        else if (listed)
            line("name list:  ", EscapeControls(session.NameListPath()) + " (" +
                                     Counted(session.NameListLines(), "line", "lines") + ")");
        else line("name list:  ", "none found (entries are named by number)");
        output.Data(text);
    }
    // Called explicitly because the destructor would swallow a failed write.
    output.Flush();
    return 0;
}

CommandLine InfoCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command = vdk.add_subcommand("info", "Show the archive's edition, entries, sizes and name list");
    // No progress option is offered, as RunInfo shows no progress line.
    AddArchiveOptions(command, *common, Progress::None);
    command->add_option("--format", options->format, "text or json")
        ->check(OneOf({"text", "json"}))
        ->type_name("text|json");
    // The middle step is empty because the validator has already checked the format. The last
    // closure keeps the parsed values alive.
    return {command, [] {}, [common, options] { return RunInfo(*common, *options); }};
}

}  // namespace quarrow::vdk
