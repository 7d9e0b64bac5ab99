/*
 * Handles "-" on both sides. A list is read from standard input, which one option claims for the
 * whole run. An archive goes through a temporary file that is copied to standard output only after
 * the write callback has succeeded, so a failed write sends no bytes down the pipe.
 */
#include "standard_files.h"

#include <filesystem>
#include <random>

#include "platform/file_stream.h"
#include "platform/standard_streams.h"
#include "platform/stop_requests.h"
#include "session.h"

namespace quarrow::vdk {

bool IsStandardStream(const std::string& path) { return path == "-"; }

std::string ListFromStandardInput(const std::string& option) {
    // Static, so the claim outlasts the call: after -n - has read the input, -l - finds "-n" here
    // and is refused.
    static std::string takenBy;
    if (!takenBy.empty())
        throw CannotRun("standard input gives one list only: " + takenBy + " - and " + option + " - both ask for it");
    // Set before reading, so the input counts as taken even if the read fails.
    takenBy = option;
    std::string text;
    if (!ReadStandardInputText(text)) throw CannotRun("cannot read the list for " + option + " from standard input");
    return text;
}

std::string ListText(const std::string& path, const std::string& option, const std::string& what) {
    if (IsStandardStream(path)) return ListFromStandardInput(option);
    try {
        return FileStream::ReadInOrder(path);
    } catch (const EFOpenError&) {
        throw CannotRun(CannotOpenMessage(what, path));
    }
}

void RefuseTerminalForArchive() {
    if (IsTerminal(StandardStream::Output))
        throw CannotRun("standard output is a terminal: an archive is no text (-o - is for a pipe or a file)");
}

namespace {

// A file of our own in the system's temporary folder, removed with this object.
struct TemporaryArchive {
    // Only picks a name from two random numbers; the file itself comes into being when the archive
    // is written.
    TemporaryArchive() {
        std::random_device random;
        path = (std::filesystem::temp_directory_path() /
                ("vdk-" + std::to_string(random()) + "-" + std::to_string(random()) + ".vdk"))
                   .string();
    }
    ~TemporaryArchive() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(path), ignored);
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;
    std::string path;
};

}  // namespace

PackSummary ArchiveToStandardOutput(PackOptions options, const std::function<PackSummary(const PackOptions&)>& write) {
    RefuseTerminalForArchive();
    // In text mode some platforms would translate newline bytes and so corrupt the archive.
    UseBinaryStandardOutput();
    TemporaryArchive temporary;
    options.OutputPath = temporary.path;
    PackSummary summary;
    try {
        summary = write(options);
    } catch (const Failure& failure) {
        // Said of the archive as the user named it, never of the temporary file.
        std::string message = failure.Message();
        // Replaces each occurrence, as a message may name the path more than once.
        for (std::size_t at; (at = message.find(temporary.path)) != std::string::npos;)
            message.replace(at, temporary.path.size(), "the archive for standard output");
        throw CannotRun(message);
    }
    // Declared after temporary and so destroyed before it: the removal comes last, on the error
    // paths too.
    auto file = FileStream::OpenRead(temporary.path);
    std::string buffer(std::size_t{1} << 20, '\0');
    for (std::size_t got; (got = file->Read(buffer.data(), buffer.size())) > 0;) {
        // Asked once per block of up to 1 MiB. A stop here can leave part of the archive already
        // sent, hence the failure instead of a summary.
        if (StopRequested()) throw CannotRun("stopped: the archive was not written out whole");
        if (!WriteStandard(StandardStream::Output, buffer.data(), got))
            throw CannotRun("cannot write the archive to standard output");
    }
    return summary;
}

}  // namespace quarrow::vdk
