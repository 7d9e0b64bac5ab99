// Writing entries into a folder safely: nothing lands outside it, no symbolic link
// inside it is followed unless asked, and no file is ever seen half-written.
//
// A file is written as a temporary file in its own folder (with no name at all
// where the system allows, else under a hidden one) and given its final name only
// once complete; until then an earlier file of that name stays as it was, and a
// file that is abandoned (a failure, an exception) is removed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quarrow/file_sink.h"

namespace quarrow {

struct OutputFolderOptions {
    bool FollowLinks = false;   // follow symbolic links met inside the folder
    bool NamesAreUtf8 = false;  // Windows: paths are UTF-8, not the system's code page
};

// A file being written. The sink's Path() is its final path.
class PendingFile : public FileSink {
public:
    // Removes the temporary file unless it was committed.
    ~PendingFile() override;

    // A full disk, or the process's file size limit, raises EDiskFull
    // "Disk full writing %s"; other failures as FileSink's.
    void Extend(std::uint64_t n) override;
    // Gives the file its final name and closes it (a file or a link of that name is
    // replaced, never written through). Raises EFCreateError "Cannot create file %s"
    // when that fails; the temporary file is gone then too.
    void Commit();

    // The folder that holds it (the library's own; opaque here).
    struct Holder;

private:
    friend class OutputFolder;
    PendingFile(std::shared_ptr<const Holder> folder, std::unique_ptr<Handle> file, std::string temporaryName,
                std::string finalName, std::string path);
    [[noreturn]] void RaiseWriteError() const override;

    std::shared_ptr<const Holder> folder_;
    std::string temporaryName_;
    std::string finalName_;
    bool committed_ = false;
};

// Probe and Begin may be called from several threads at once; each PendingFile
// belongs to one thread at a time.
class OutputFolder {
public:
    // Creates the folder with its parents where missing. Raises EFCreateError.
    explicit OutputFolder(const std::string& path, OutputFolderOptions options = {});
    ~OutputFolder();

    enum class Existing {
        Nothing,  // a new file would be created
        File,     // a file (or a link, or another non-folder) would be replaced
        Folder,   // a folder holds the name: no file can be written there
        Blocked,  // a link not followed, or a file, stands where a folder must be
    };
    // What is at `relative` (a path in the system's form below the folder) now.
    Existing Probe(const std::string& relative);
    // The same for a path already split into its components (as PathComponents splits).
    Existing Probe(const std::vector<std::string>& components);

    // Starts the file at `relative`, creating the folders on the way. Raises
    // EUnsafePath "%s is a symbolic link: not followed" for a link on the way not
    // followed, EFCreateError "Cannot create folder %s" / "Cannot create file %s"
    // where a folder or the file cannot be made.
    std::unique_ptr<PendingFile> Begin(const std::string& relative);
    // The same for a path already split; messages show it with "/" between them.
    std::unique_ptr<PendingFile> Begin(const std::vector<std::string>& components);

    const std::string& Path() const noexcept { return path_; }

private:
    // The folder that holds the last component; null where it does not exist and
    // `create` is false. Raises as Begin.
    std::shared_ptr<const PendingFile::Holder> HolderOf(const std::vector<std::string>& components, bool create);
    // Begin, with the file's path for messages.
    std::unique_ptr<PendingFile> Start(const std::vector<std::string>& components, const std::string& path);

    std::string path_;
    OutputFolderOptions options_;
    std::shared_ptr<const PendingFile::Holder> root_;
    // The folders reached lately stay open (a few dozen at most), so that entries
    // spread over a handful of folders cost no walk each.
    std::map<std::vector<std::string>, std::shared_ptr<const PendingFile::Holder>> open_;
    std::mutex walking_;  // over open_: files are begun from several threads
};

// The bytes an unprivileged writer may still put on the file system that holds
// `folderPath` (or, while it does not exist, its nearest existing parent), or
// nothing where the system cannot say. The format lets a small damaged archive
// claim far more output than it holds (a past-the-end run writes zeros): compare
// what the entries make with this before writing them.
std::optional<std::uint64_t> FreeSpaceFor(const std::string& folderPath);
// True when the folder (or where it would be made) is on a read-only file system.
bool ReadOnlyFor(const std::string& folderPath);

}  // namespace quarrow
