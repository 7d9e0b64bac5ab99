/*
 * Prints an archive's entries as an aligned text table, TSV, a JSON array or one JSON object a
 * line, with a digest for each if asked. RunList collects the selected present entries, hashes
 * them where wanted and wraps each in a Row that merely refers to its entry and digest. TextTable
 * measures those rows before the first is printed, then a single emit step renders them one by one
 * in the chosen format. The vectors behind the rows must therefore stay unchanged until the last
 * row is out. ListCommandLine binds the options and leaves the work to a callback.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "command_options.h"
#include "commands.h"
#include "digest.h"
#include "progress_line.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

// The separator is put in front of an item once something has been written, so "a" and "b" with a
// comma give "a,b", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& items, char separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : std::string(1, separator)) + item;
    return out;
}

// An entry to list (the session's own: a large table is held once) and its digest.
struct Row {
    // Both members are references: a Row must not outlive the entry and the string it was made
    // from.
    const ListedEntry& entry;
    const std::string& digest;  // empty where none is asked for
};

// ordered_json keeps the order of insertion, so the fields are printed in the order they are set
// here.
nlohmann::ordered_json JsonOf(const Row& row, const std::string& hash) {
    const ListedEntry& e = row.entry;
    nlohmann::ordered_json object;
    object["entry"] = e.Info.Number;
    // dump() throws on a string that is not valid UTF-8, so the name is repaired first.
    object["name"] = ReplaceInvalidUtf8(e.Name);
    // A repaired name no longer tells which bytes stood there. The hexadecimal copy does, and it
    // is added for such names alone.
    if (!IsValidUtf8(e.Name)) object["name_hex"] = Hex(e.NameBytes());
    object["size"] = e.Info.Size;
    object["packed"] = e.Info.Packed;
    object["method"] = MethodName(e.Info.Method);
    object["offset"] = e.Info.Offset;
    object["flags"] = e.Flags();
    // An absent entry has no digest field at all, while a present one that RunList left unhashed
    // has an empty string.
    if (!hash.empty() && e.Info.Present()) object[hash] = row.digest;
    return object;
}

class TextTable {
public:
    TextTable(const ListOptions& options, const std::vector<Row>& rows, std::uint32_t count) : options_(options) {
        // Taken from the entry count and not from the rows, because --all also prints entries that
        // are not among them. The highest number is count - 1: 100000 entries need 5 digits,
        // 100001 need 6. Zero is set apart since the unsigned subtraction would wrap around.
        number_ = std::max<std::size_t>(5, std::to_string(count == 0 ? 0 : count - 1).size());
        for (const Row& row : rows) {
            // Measures the text as it will be printed, so --human-readable gives narrower columns
            // for large sizes.
            packed_ = std::max(packed_, Size(row.entry.Info.Packed).size());
            size_ = std::max(size_, Size(row.entry.Info.Size).size());
            offset_ = std::max(offset_, Offset(row.entry.Info).size());
            flags_ = std::max(flags_, Join(row.entry.Flags(), ',').size());
            digest_ = std::max(digest_, row.digest.size());
        }
    }

    // The optional columns follow the same conditions and order as in Of; a column added to one
    // has to be added to the other.
    std::string Header() const {
        std::vector<std::string> cells = {Right("entry", number_), Left("method", 6), Right("packed", packed_),
                                          Right("size", size_)};
        if (options_.longFormat) cells.insert(cells.end(), {Right("offset", offset_), Left("flags", flags_)});
        if (!options_.hash.empty()) cells.push_back(Left(options_.hash, digest_));
        cells.push_back("path");
        return Line(cells);
    }

    std::string Of(const Row& row) const {
        const ListedEntry& e = row.entry;
        bool present = e.Info.Present();
        std::vector<std::string> cells = {
            Right(std::to_string(e.Info.Number), number_), Left(std::string(MethodName(e.Info.Method)), 6),
            Right(present ? Size(e.Info.Packed) : "-", packed_), Right(present ? Size(e.Info.Size) : "-", size_)};
        if (options_.longFormat)
            cells.insert(cells.end(), {Right(Offset(e.Info), offset_), Left(Join(e.Flags(), ','), flags_)});
        if (!options_.hash.empty()) cells.push_back(Left(row.digest, digest_));
        // A line break inside a name would otherwise split the row.
        cells.push_back(EscapeControls(e.Name));
        return Line(cells);
    }

private:
    // An absent entry's slot holds a marker, not a place in the archive.
    static std::string Offset(const EntryInfo& info) { return info.Present() ? std::to_string(info.Offset) : "-"; }
    std::string Size(std::uint64_t bytes) const { return options_.human ? HumanSize(bytes) : std::to_string(bytes); }
    // Text wider than the column is returned whole, not cut. The test also keeps the unsigned
    // subtraction from wrapping around.
    static std::string Right(const std::string& text, std::size_t width) {
        return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
    }
    static std::string Left(const std::string& text, std::size_t width) {
        return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
    }
    static std::string Line(const std::vector<std::string>& cells) {
        std::string line;
        for (const auto& cell : cells) line += (line.empty() ? "" : "  ") + cell;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    }

    // A reference, so the options have to outlive the table; in RunList they are the caller's.
    const ListOptions& options_;
    // The widths start at the lengths of the header words, so "size" gives 4, and only grow from
    // there. The digest column starts at 0 and takes its width from the digests.
    std::size_t number_ = 5, packed_ = 6, size_ = 4, offset_ = 6, flags_ = 5, digest_ = 0;
};

// The columns must match the header line that RunList prints, with the name last. Sizes are plain
// byte counts even with --human-readable.
std::string Tsv(const Row& row, const ListOptions& options) {
    const ListedEntry& e = row.entry;
    std::string line = std::to_string(e.Info.Number) + "\t" + std::string(MethodName(e.Info.Method)) + "\t" +
                       std::to_string(e.Info.Packed) + "\t" + std::to_string(e.Info.Size) + "\t" +
                       std::to_string(e.Info.Offset) + "\t" + Join(e.Flags(), ',');
    if (!options.hash.empty()) line += "\t" + row.digest;
    return line + "\t" + TsvField(e.Name) + "\n";
}

}  // namespace

int RunList(const CommonOptions& common, const ListOptions& options) {
    Output output(common.quiet);
    if (!options.hash.empty() && !DigestKnown(options.hash))
        throw CannotRun("unknown digest " + options.hash + " (sha256, sha1, md5 or crc32)");
    Session session(common, output);
    Selection selection(common.selects, common.excludes, common.caseSensitive);
    std::vector<ListedEntry> present = session.Entries(selection);
    const Archive& archive = session.archive();

    // Digests only where asked for: a large table's rows are 16 bytes an entry.
    std::vector<std::string> digests(options.hash.empty() ? 0 : present.size());
    // Unpacked bytes, the measure the progress line counts towards while hashing.
    std::uint64_t total = 0;
    for (auto& entry : present) total += entry.Info.Size;
    ProgressLine progress(session.ShowProgress() && !options.hash.empty(), total, "hashing: ");
    ReaderPool::Borrowed reader = session.opened().Readers().Borrow();
    // Without --hash the vector is empty and nothing is read. Otherwise digests[k] belongs to
    // present[k].
    for (std::size_t k = 0; k < digests.size(); ++k) {
        // Such an entry is not read, and its digest stays empty.
        if (present[k].Info.NegativeLength) continue;
        // A fresh sink for each entry, so that no digest takes in the bytes of the one before.
        DigestSink digest(options.hash);
        ProgressSink counted(digest, progress);
        reader->Read(present[k].Info.Number, counted);
        digests[k] = digest.Hex();
    }
    progress.Finish();
    // Rows refer to their digest, so an unhashed one needs a string that lives as long as they do;
    // a temporary would be gone before printing.
    static const std::string kNoDigest;
    std::vector<Row> rows;
    rows.reserve(present.size());
    for (std::size_t k = 0; k < present.size(); ++k)
        rows.push_back({present[k], digests.empty() ? kNoDigest : digests[k]});

    // Summed over the present entries, so the absent ones that --all adds do not change these
    // totals.
    std::uint64_t files = 0, bytes = 0, packed = 0, compressed = 0;
    for (const Row& row : rows) {
        ++files;
        bytes += row.entry.Info.Size;
        packed += row.entry.Info.Packed;
        // Counts entries, not bytes: the comparison adds 1 or 0.
        compressed += row.entry.Info.Method == EntryMethod::Lz;
    }

    const bool json = options.format == "json", jsonl = options.format == "jsonl", tsv = options.format == "tsv";
    TextTable table(options, rows, archive.EntryCount());
    // Places the commas of the JSON array and gives the first number in "3 of 10 entries".
    std::size_t emitted = 0;
    auto emit = [&](const Row& row) {
        if (json || jsonl) {
            std::string object = JsonOf(row, options.hash).dump();
            // The comma goes before each object but the first, so none is left hanging before the
            // closing bracket.
            output.Data(jsonl ? object + "\n" : (emitted == 0 ? "\n  " : ",\n  ") + object);
        } else {
            output.Data(tsv ? Tsv(row, options) : table.Of(row));
        }
        ++emitted;
    };

    if (json) output.Data("[");
    // TSV names each column as JSON names its field.
    if (tsv)
        output.Data(std::string("entry\tmethod\tpacked\tsize\toffset\tflags") +
                    (options.hash.empty() ? "" : "\t" + options.hash) + "\tname\n");
    if (!json && !jsonl && !tsv) output.Data(table.Header());
    if (options.all) {
        // Absent entries between the present ones, selected by number, are written
        // as they come: a table may claim far more of them than the archive holds.
        std::size_t next = 0;
        for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
            // Merges two ascending sequences, which needs the rows in order of entry number. With
            // rows 0 and 3 among five entries, 1, 2 and 4 go on to the presence test, and a
            // present one there was not selected and is passed over.
            if (next < rows.size() && rows[next].entry.Info.Number == i) emit(rows[next++]);
            else if (!archive.IsPresent(i)) {
                // A local is enough, since emit renders the row before this goes out of scope.
                const ListedEntry absent = session.Absent(i);
                if (selection.Selects(i, absent.Name)) emit({absent, kNoDigest});
            }
        }
    } else {
        for (const Row& row : rows) emit(row);
    }
    // With no entries the output is "[]" on one line.
    if (json) output.Data(emitted == 0 ? "]\n" : "\n]\n");
    if (!json && !jsonl && !tsv) {
        // What compression made of them; stored entries alone only add their
        // headers, and nothing at all has no share to speak of.
        std::string ratio;
        if (compressed > 0 && bytes > 0) {
            char share[64];
            // Stored entries count in both totals: 250 packed of 1000 bytes give "packed to 25.0%
            // of their size".
            std::snprintf(share, sizeof share, ", packed to %.1f%% of their size",
                          100.0 * static_cast<double>(packed) / static_cast<double>(bytes));
            ratio = share;
        }
        auto size = [&](std::uint64_t n) { return options.human ? HumanSize(n) : std::to_string(n); };
        const bool selecting = !common.selects.empty() || !common.excludes.empty();
        const std::string entries = Counted(archive.EntryCount(), "entry", "entries");
        output.Data(std::string(EditionName(archive.Edition())) +
                    " archive: " + (selecting ? std::to_string(emitted) + " of " + entries : entries) + ", " +
                    Counted(files, "file", "files") + ", " + size(bytes) + " bytes, " + size(packed) + " packed" +
                    ratio + "\n");
    }
    output.Flush();
    return session.ReportUnmatched(selection) ? 1 : 0;
}

CommandLine ListCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<ListOptions>();
    CLI::App* command =
        vdk.add_subcommand("list", "List the entries: number, method, packed bytes, size, path")->alias("l");
    // Takes -h away from help so that --human-readable can have it below. CLI11 refuses a name
    // that is already in use, so this has to come first.
    command->set_help_flag("--help", "Show this help");
    AddArchiveOptions(command, *common);
    AddSelectOptions(command, *common);
    command->add_flag("-h,--human-readable", options->human, "Sizes as 1.2K, 3.4M");
    command->add_flag("-l,--long", options->longFormat, "Also the offset and the flags");
    command->add_flag("--all", options->all, "Also the absent entries");
    command->add_option("--format", options->format, "text, tsv, json or jsonl")
        ->check(OneOf({"text", "tsv", "json", "jsonl"}))
        ->type_name("text|tsv|json|jsonl");
    command->add_option("--hash", options->hash, "Add each entry's digest: sha256, sha1, md5 or crc32")
        ->check(OneOf({"sha256", "sha1", "md5", "crc32"}))
        ->type_name("sha256|sha1|md5|crc32");
    // Nothing is left to check after parsing, as the format and the digest are validated by their
    // options.
    return {command, [] {}, [common, options] { return RunList(*common, *options); }};
}

}  // namespace quarrow::vdk
