// A folder held open for writing files into it. Names are single components; a
// caller walks a path one folder at a time, so that a symbolic link (on Windows a
// reparse point) met on the way is seen rather than followed.
#pragma once

#include <memory>
#include <string>

#include "platform/file_stream.h"

namespace quarrow {

class FolderHandle {
public:
    // The folder at `path`, created with its missing parents. A link at `path`
    // itself is followed: the caller named it. Raises EFCreateError
    // "Cannot create folder %s: why". On Windows, names given later are taken as UTF-8
    // when namesAreUtf8, else in the system's code page (as every other path).
    static std::unique_ptr<FolderHandle> OpenOrCreate(const std::string& path, bool namesAreUtf8);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    enum class Kind { Missing, File, Folder, Link, Other };
    // What `name` is, without following a link.
    Kind KindOf(const std::string& name) const noexcept;

    // The folder `name` inside this one, created when missing (and `create`); null
    // when missing and not created. A link is followed only when followLinks.
    // Raises EUnsafePath "%s is a symbolic link: not followed" for such a link and
    // EFCreateError "Cannot create folder %s: why" for one that cannot be made or
    // opened (why: "it is a file, not a folder", or the system's words).
    std::unique_ptr<FolderHandle> Child(const std::string& name, bool create, bool followLinks) const;

    // A new, empty file in this folder for an entry being written: where the system
    // allows, one with no name at all (it vanishes with its last handle), else one
    // under a hidden name that nothing had. `name` is that name, empty for none.
    // Raises EFCreateError "Cannot create file %s: why" with `finalPath`, the path
    // the file is meant to have: the hidden name means nothing to the user.
    std::unique_ptr<FileStream> CreateTemporary(std::string& name, const std::string& finalPath) const;
    // Gives the complete file its final name, replacing a file or link of that name
    // (never writing through it), and closes it. On failure the file is gone too.
    bool Publish(std::unique_ptr<FileStream> file, const std::string& temporaryName,
                 const std::string& finalName) const;
    void Remove(const std::string& name) const noexcept;

    // The folder's path, for messages.
    const std::string& Path() const noexcept { return path_; }

private:
    struct Native;
    FolderHandle(std::unique_ptr<Native> native, std::string path);

    std::unique_ptr<Native> native_;
    std::string path_;
};

}  // namespace quarrow
