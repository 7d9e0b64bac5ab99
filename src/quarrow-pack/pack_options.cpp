/*
 * Turns the arguments of quarrow-pack into a ParsedCommandLine. One pass over the arguments fills
 * the options and notes which switches were seen; the rules that join several options are checked
 * after it, so their order on the command line does not matter. A mistake is thrown as EPackUsage
 * with a message for the user. Help and version end the parsing at once.
 */
#include "pack_options.h"

#include "pack_failure.h"

namespace quarrow {

const char* const kPackHelp =
    "Usage: quarrow-pack --edition EDITION --input FOLDER [--list FILE] --output ARCHIVE\n"
    "                    [--store | --compress] [--level fast|best]\n"
    "\n"
    "Writes a Valdrekka archive from the files in FOLDER, so that quarrow extracts\n"
    "exactly those files again.\n"
    "\n"
    "  -e, --edition EDITION  demo, pc-shareware, pc-retail or mac-shareware\n"
    "  -i, --input FOLDER     the folder that holds the entries' files\n"
    "  -l, --list FILE        the name list: line N is entry N's path below FOLDER\n"
    "                         (\\ or / between folders); a line whose file is missing\n"
    "                         leaves its entry absent. An empty line takes the file\n"
    "                         N.xxx (for mac-shareware N with any of quarrow's\n"
    "                         extensions), or leaves the entry absent if there is none.\n"
    "                         Required except for mac-shareware, where without it the\n"
    "                         entries are the files named N.ext in FOLDER.\n"
    "  -o, --output ARCHIVE   the archive to write; it appears only once it is complete\n"
    "  -s, --store            store the entries as they are\n"
    "  -c, --compress         compress demo and PC entries (the default); an entry that\n"
    "                         does not get smaller is stored\n"
    "  -L, --level LEVEL      fast (greedy matching, the default) or best (optimal\n"
    "                         parsing over a deeper search)\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version\n";

namespace {

// Names must match exactly, in lower case; "Demo" is refused.
Edition ParseEdition(const std::string& name) {
    if (name == "demo") return Edition::EditionDemo;
    if (name == "pc-shareware") return Edition::EditionPcShareware;
    if (name == "pc-retail") return Edition::EditionPcRetail;
    if (name == "mac-shareware") return Edition::EditionMacShareware;
    Raise<EPackUsage>("unknown edition '" + name + "' (demo, pc-shareware, pc-retail or mac-shareware)");
}

}  // namespace

// If an option with a value is repeated, the last one counts. The first mistake found ends the
// parsing.
ParsedCommandLine ParsePackCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    PackOptions& options = parsed.options;
    // Kept apart from the options because the edition field cannot show whether it was set, and
    // because store and compress must both be known to report a conflict.
    bool haveEdition = false, store = false, compress = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Fetches the value of the current option and moves i onto it, so the loop does not read
        // it as an option. With "-i files" at index 0, i becomes 1 here and the loop goes on at 2.
        // Call it once per option. The next argument is taken as it is, so "-i -s" names a folder
        // "-s".
        auto value = [&]() -> const std::string& {
            // argument still refers to the option itself, as i has not moved yet.
            if (i + 1 >= arguments.size()) Raise<EPackUsage>("option " + argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "-h" || argument == "--help") {
            parsed.action = ParsedCommandLine::Action::Help;
            // Returns before the checks below, so help works without the required options. A
            // mistake earlier on the line is still reported instead.
            return parsed;
        }
        if (argument == "-V" || argument == "--version") {
            parsed.action = ParsedCommandLine::Action::Version;
            return parsed;
        }
        if (argument == "-e" || argument == "--edition") {
            options.Edition = ParseEdition(value());
            haveEdition = true;
        } else if (argument == "-i" || argument == "--input") {
            options.InputFolder = value();
        } else if (argument == "-l" || argument == "--list") {
            options.ListPath = value();
        } else if (argument == "-o" || argument == "--output") {
            options.OutputPath = value();
        } else if (argument == "-s" || argument == "--store") {
            store = true;
        } else if (argument == "-c" || argument == "--compress") {
            compress = true;
        } else if (argument == "-L" || argument == "--level") {
            // The reference points into arguments, which outlives it, so no copy is needed.
            const std::string& level = value();
            if (level == "fast") options.Level = CompressionLevel::Fast;
            else if (level == "best") options.Level = CompressionLevel::Best;
            else Raise<EPackUsage>("unknown level '" + level + "' (fast or best)");
        } else {
            Raise<EPackUsage>("unknown argument '" + argument + "' (see --help)");
        }
    }

    if (!haveEdition) Raise<EPackUsage>("--edition is required (see --help)");
    // An empty value counts as not given, so --input "" is refused here too.
    if (options.InputFolder.empty()) Raise<EPackUsage>("--input is required (see --help)");
    if (options.OutputPath.empty()) Raise<EPackUsage>("--output is required (see --help)");
    if (store && compress) Raise<EPackUsage>("--store and --compress exclude each other");
    bool mac = options.Edition == Edition::EditionMacShareware;
    // Only an explicit --compress is refused. --store is accepted for mac-shareware, where it
    // changes nothing.
    if (mac && compress) Raise<EPackUsage>("mac-shareware archives hold their entries raw: --compress does not apply");
    // mac-shareware can do without a list, since its entries can be found by their numbered file
    // names.
    if (!mac && options.ListPath.empty()) Raise<EPackUsage>("--list is required for this edition (see --help)");
    // Compression is on unless something rules it out: pc-retail without switches gives true,
    // pc-retail with --store false, and mac-shareware false. The --compress switch therefore only
    // confirms the default and takes part in the checks above.
    options.Compress = !mac && !store;
    return parsed;
}

}  // namespace quarrow
