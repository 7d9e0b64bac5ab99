#include "quarrow/output_folder.h"

#include <cerrno>
#include <filesystem>

#include "io/file_handles.h"
#include "platform/paths.h"
#include "quarrow/failure.h"

namespace quarrow {

PendingFile::PendingFile(std::shared_ptr<const Holder> folder, std::unique_ptr<Handle> file, std::string temporaryName,
                         std::string finalName, std::string path)
    : FileSink(std::move(file), std::move(path)), folder_(std::move(folder)), temporaryName_(std::move(temporaryName)),
      finalName_(std::move(finalName)) {}

PendingFile::~PendingFile() {
    if (committed_) return;
    // Closing comes before removing, since some systems refuse to remove an open file.
    Close();  // a file without a name vanishes here
    if (!temporaryName_.empty()) folder_->Folder->Remove(temporaryName_);
}

void PendingFile::RaiseWriteError() const {
    if (File() && File()->Stream->OutOfSpace())
        RaiseSystem<EDiskFull>(File()->Stream->FailureCode(), Path(), "Disk full writing " + Path());
    FileSink::RaiseWriteError();
}

void PendingFile::Extend(std::uint64_t n) {
    try {
        FileSink::Extend(n);
    } catch (const Failure&) {
        if (File() && File()->Stream->OutOfSpace())
            RaiseSystem<EDiskFull>(File()->Stream->FailureCode(), Path(), "Disk full writing " + Path());
        throw;
    }
}

void PendingFile::Commit() {
    committed_ = true;  // from here on the folder handle owns what is left
    std::unique_ptr<Handle> file = ReleaseFile();
    if (!folder_->Folder->Publish(std::move(file->Stream), temporaryName_, finalName_)) {
        if (folder_->Folder->KindOf(finalName_) == FolderHandle::Kind::Folder)
            RaiseSystem<EFCreateError>(EISDIR, Path(),
                                       "Cannot create file " + Path() + ": a folder of that name is there");
        Raise<EFCreateError>("Cannot create file " + Path());
    }
}

OutputFolder::OutputFolder(const std::string& path, OutputFolderOptions options)
    : path_(path), options_(options), root_(std::make_shared<PendingFile::Holder>(PendingFile::Holder{
                                          FolderHandle::OpenOrCreate(path, options.NamesAreUtf8)})) {}

OutputFolder::~OutputFolder() = default;

// Returns the folder that holds the last component, or null if one on the way is missing and
// `create` is false. For a/b/c.txt the cache key is a, b. The components must not be empty, as the
// last is cut off unseen; the callers check that first.
std::shared_ptr<const PendingFile::Holder> OutputFolder::HolderOf(const std::vector<std::string>& components,
                                                                  bool create) {
    constexpr std::size_t kOpenFolders = 64;
    std::vector<std::string> folders(components.begin(), components.end() - 1);
    if (folders.empty()) return root_;
    // Held for the whole walk, so that two threads do not make the same folders at once.
    std::lock_guard<std::mutex> hold(walking_);
    if (auto found = open_.find(folders); found != open_.end()) return found->second;
    std::shared_ptr<const FolderHandle> at = root_->Folder;
    for (const std::string& name : folders) {
        std::shared_ptr<const FolderHandle> next = at->Child(name, create, options_.FollowLinks);
        if (!next) return nullptr;
        at = std::move(next);
    }
    auto holder = std::make_shared<const PendingFile::Holder>(PendingFile::Holder{std::move(at)});
    // Clearing the cache at 64 folders limits the open handles. Pending files keep their own share
    // of their folder, so it stays open for them.
    if (open_.size() >= kOpenFolders) open_.clear();
    open_.emplace(std::move(folders), holder);
    return holder;
}

OutputFolder::Existing OutputFolder::Probe(const std::string& relative) {
    return Probe(PathComponents(relative, options_.NamesAreUtf8));
}

OutputFolder::Existing OutputFolder::Probe(const std::vector<std::string>& components) {
    if (components.empty()) return Existing::Folder;
    std::shared_ptr<const PendingFile::Holder> holder;
    try {
        holder = HolderOf(components, false);
    } catch (const Failure&) {
        // The walk failed on something other than a missing folder, so this is kept apart from
        // Nothing.
        return Existing::Blocked;
    }
    if (!holder) return Existing::Nothing;
    switch (holder->Folder->KindOf(components.back())) {
    case FolderHandle::Kind::Missing: return Existing::Nothing;
    case FolderHandle::Kind::Folder: return Existing::Folder;
    default: return Existing::File;
    }
}

std::unique_ptr<PendingFile> OutputFolder::Begin(const std::string& relative) {
    return Start(PathComponents(relative, options_.NamesAreUtf8), JoinPath(path_, relative));
}

std::unique_ptr<PendingFile> OutputFolder::Begin(const std::vector<std::string>& components) {
    return Start(components, JoinPath(path_, JoinComponents(components)));
}

std::unique_ptr<PendingFile> OutputFolder::Start(const std::vector<std::string>& components, const std::string& path) {
    if (components.empty()) Raise<EFCreateError>("Cannot create file " + path);
    std::shared_ptr<const PendingFile::Holder> holder = HolderOf(components, true);
    std::string temporaryName;
    // CreateTemporary fills in the temporary name, so this has to run before the name is moved
    // into the PendingFile.
    auto file =
        std::make_unique<FileSink::Handle>(FileSink::Handle{holder->Folder->CreateTemporary(temporaryName, path)});
    return std::unique_ptr<PendingFile>(
        new PendingFile(holder, std::move(file), std::move(temporaryName), components.back(), path));
}

namespace {

// The folder itself, or the nearest folder above it that exists: where it would
// be made.
std::string ExistingFolderFor(const std::string& folderPath) {
    std::filesystem::path at = folderPath.empty() ? "." : folderPath;
    std::error_code error;
    // An error while looking counts as not existing, and the search goes on upwards. For
    // out/new/deep with only "out" present the answer is "out"; for a missing relative "new",
    // which has no parent, it is the current folder.
    while (!std::filesystem::exists(at, error)) {
        if (!at.has_parent_path() || at.parent_path() == at) return ".";
        at = at.parent_path();
    }
    return at.string();
}

}  // namespace

std::optional<std::uint64_t> FreeSpaceFor(const std::string& folderPath) {
    return FreeBytesAt(ExistingFolderFor(folderPath));
}

bool ReadOnlyFor(const std::string& folderPath) { return OnReadOnlyFileSystem(ExistingFolderFor(folderPath)); }

}  // namespace quarrow
