#include <optional>

#include "command_options.h"
#include "command_words.h"
#include "commands.h"
#include "platform/standard_streams.h"
#include "text.h"

namespace quarrow::vdk {
namespace {

// Standard output as a sink: the entry's bytes as they come.
class StandardOutputSink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        if (!WriteStandard(StandardStream::Output, bytes, n)) throw OutputClosed{};
    }
};

std::uint32_t FindEntry(Session& session, const std::string& wanted) {
    const Archive& archive = session.archive();
    if (wanted.size() > 1 && wanted[0] == '#' && wanted.find_first_not_of("0123456789", 1) == std::string::npos) {
        const std::uint32_t count = archive.EntryCount();
        const std::uint64_t number = wanted.size() > 11 ? ~std::uint64_t{0} : std::stoull(wanted.substr(1));
        if (number >= count) throw CannotRun("no entry " + wanted + ": " + TableSpan(count));
        if (!archive.IsPresent(static_cast<std::uint32_t>(number)))
            throw CannotRun("entry " + wanted + " is absent: it holds no data");
        return static_cast<std::uint32_t>(number);
    }
    // Names come from the list (or the number) alone: no entry is read to find one.
    std::vector<std::pair<std::uint32_t, std::string>> names;
    for (std::uint32_t i = archive.NextPresent(0); i < archive.EntryCount(); i = archive.NextPresent(i + 1))
        names.emplace_back(i, session.NameOf(i));
    // The path as listed; where none is exactly that, one that differs in case only.
    for (bool exact : {true, false}) {
        std::vector<std::uint32_t> found;
        for (const auto& [entry, name] : names)
            if (exact ? name == wanted : AsciiLower(name) == AsciiLower(wanted)) found.push_back(entry);
        if (found.size() == 1) return found[0];
        if (found.size() > 1) {
            std::string message = wanted + " is ambiguous: entries";
            for (std::uint32_t n : found) message.append(" #").append(std::to_string(n));
            throw CannotRun(message);
        }
    }
    // A file name alone may be meant for the entry of that name in some folder.
    std::vector<std::string> candidates;
    std::optional<std::string> suggestion;
    for (const auto& [entry, name] : names) {
        candidates.push_back(name);
        const std::size_t slash = name.rfind('/');
        if (!suggestion && slash != std::string::npos && AsciiLower(name.substr(slash + 1)) == AsciiLower(wanted))
            suggestion = name;
    }
    if (!suggestion) suggestion = Nearest(wanted, candidates);
    throw CannotRun("no entry " + wanted + (suggestion ? " (did you mean " + *suggestion + "?)" : "") +
                    "; vdk list shows the paths");
}

}  // namespace

int RunCat(const CommonOptions& common, const CatOptions& options) {
    Output output(common.quiet);
    if (!options.force && IsTerminal(StandardStream::Output))
        throw CannotRun("standard output is a terminal: an entry is binary (use --force, or redirect it)");
    Session session(common, output, Session::ListNote::OnlyMismatch);
    std::uint32_t entry = FindEntry(session, options.entry);
    UseBinaryStandardOutput();
    StandardOutputSink sink;
    const EntryInfo info = session.archive().Entry(entry);
    ReaderPool::Borrowed reader = session.opened().Readers().Borrow();
    // An entry whose length is negative cannot be read at all: the reader says why.
    if (info.NegativeLength) reader->Read(entry, sink);
    // The same bytes either way; a damaged entry's are what a full run writes, and
    // said so, as extract says it.
    int status = 0;
    for (const EntryProblem& problem : reader->ReadAndCheck(info, session.Extents(), &sink)) {
        if (!ChangesTheBytes(problem)) continue;
        output.Error(EntryLabel(entry, session.NameOf(entry)) + ": " + problem.Kind + ": " + problem.Detail +
                     " (written as a full run writes it)");
        status = 1;
    }
    return status;
}

CommandLine CatCommandLine(CLI::App& vdk) {
    auto common = std::make_shared<CommonOptions>();
    auto options = std::make_shared<CatOptions>();
    CLI::App* command = vdk.add_subcommand("cat", "Write one entry to standard output, byte for byte");
    AddArchiveOptions(command, *common, Progress::None);
    command->add_option("entry", options->entry, "The entry: its path as listed, or #N")->required();
    command->add_flag("--force", options->force, "Write it even to a terminal");
    return {command, [] {}, [common, options] { return RunCat(*common, *options); }};
}

}  // namespace quarrow::vdk
