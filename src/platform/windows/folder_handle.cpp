/*
 * Makes and walks output folders by path and puts finished files into them. OpenOrCreate gives the
 * top folder, and Child goes down one name at a time, checking what stands there. A file is
 * written under a name from CreateTemporary, then Publish closes it and renames it to its final
 * name, or removes it when the rename fails. System calls on names use the wide path in Native;
 * path_ serves messages and stream names.
 */
#include "platform/folder_handle.h"

#include <atomic>
#include <cerrno>
#include <windows.h>

#include "platform/paths.h"
#include "platform/windows/win32_error.h"
#include "quarrow/failure.h"

namespace quarrow {

// Windows holds no folder open: each name is checked for a reparse point before it
// is used, and files are reached by their whole path.
struct FolderHandle::Native {
    std::wstring path;
    // Says how names given to this folder are decoded; Child hands it on. The top folder's own
    // path is always read in the ANSI code page.
    bool namesAreUtf8;
};

namespace {

// The first call counts the wide characters and the second fills them in. The length is passed
// explicitly, so no terminator is counted; an empty text gives a count of 0 and an empty result.
std::wstring Wide(const std::string& text, bool utf8) {
    const UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

}  // namespace

FolderHandle::FolderHandle(std::unique_ptr<Native> native, std::string path)
    : native_(std::move(native)), path_(std::move(path)) {}

FolderHandle::~FolderHandle() = default;

std::unique_ptr<FolderHandle> FolderHandle::OpenOrCreate(const std::string& path, bool namesAreUtf8) {
    if (!ForceFolders(path)) {
        // Read before GetFileAttributesA, which may replace it.
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // A file standing at the path is reported as ENOTDIR with its own text, whatever code the
        // system gave.
        const bool file = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        RaiseSystem<EFCreateError>(file ? ENOTDIR : ErrnoOfWin32(code), path,
                                   "Cannot create folder " + path + ": " +
                                       (file ? std::string("it is a file, not a folder") : Win32ErrorText(code)));
    }
    return std::unique_ptr<FolderHandle>(
        new FolderHandle(std::make_unique<Native>(Native{Wide(path, false), namesAreUtf8}), path));
}

FolderHandle::Kind FolderHandle::KindOf(const std::string& name) const noexcept {
    std::wstring path = native_->path + L"\\" + Wide(name, native_->namesAreUtf8);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
    // Tested before the folder bit because a junction or a folder link carries both attributes and
    // would otherwise pass as a plain folder. Any reparse point counts as a link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
    return Kind::File;
}

// Returns null only for a missing name when create is false; a name that cannot serve as a folder
// raises.
std::unique_ptr<FolderHandle> FolderHandle::Child(const std::string& name, bool create, bool followLinks) const {
    const std::string path = JoinPath(path_, name);
    std::wstring wide = native_->path + L"\\" + Wide(name, native_->namesAreUtf8);
    switch (KindOf(name)) {
    case Kind::Link:
        if (!followLinks) Raise<EUnsafePath>(path + " is a symbolic link: not followed");
        break;
    case Kind::Missing:
        if (!create) return nullptr;
        // Someone else may create the name between KindOf and this call. That is accepted here,
        // and the attribute check below decides whether it is a folder.
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            const DWORD code = GetLastError();
            RaiseSystem<EFCreateError>(ErrnoOfWin32(code), path,
                                       "Cannot create folder " + path + ": " + Win32ErrorText(code));
        }
        break;
    case Kind::Folder: break;
    default: RaiseSystem<EFCreateError>(ENOTDIR, path, "Cannot create folder " + path + ": it is a file, not a folder");
    }
    // Looks again after all the cases. For a followed link these are the link's own attributes: a
    // link made for a folder has the folder bit and passes, one made for a file raises.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        RaiseSystem<EFCreateError>(ENOTDIR, path, "Cannot create folder " + path + ": it is a file, not a folder");
    return std::unique_ptr<FolderHandle>(
        new FolderHandle(std::make_unique<Native>(Native{wide, native_->namesAreUtf8}), path));
}

// Sets name to the name tried last, which Publish or Remove needs later. Errors speak of
// finalPath, the file the user knows.
std::unique_ptr<FileStream> FolderHandle::CreateTemporary(std::string& name, const std::string& finalPath) const {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps running programs apart, and the atomic counter keeps threads and
        // folders of this one apart, as in ".quarrow-4120-0.part".
        name = ".quarrow-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".part";
        std::wstring wide = native_->path + L"\\" + Wide(name, false);
        // CREATE_NEW never opens an existing file, so a leftover with the same name only costs an
        // attempt and the next counter value is tried.
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return std::unique_ptr<FileStream>(
                new FileStream(reinterpret_cast<std::intptr_t>(handle), JoinPath(path_, name)));
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    const DWORD code = GetLastError();
    RaiseSystem<EFCreateError>(ErrnoOfWin32(code), finalPath,
                               "Cannot create file " + finalPath + ": " + Win32ErrorText(code));
}

// Takes over the stream and closes it whatever the outcome. True means that the file stands under
// finalName, replacing one already there.
bool FolderHandle::Publish(std::unique_ptr<FileStream> file, const std::string& temporaryName,
                           const std::string& finalName) const {
    file.reset();  // a file is renamed only once closed
    std::wstring source = native_->path + L"\\" + Wide(temporaryName, false);
    std::wstring target = native_->path + L"\\" + Wide(finalName, native_->namesAreUtf8);
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // Remove decodes by namesAreUtf8, unlike the source path above; a temporary name is plain
    // ASCII, so both give the same path.
    Remove(temporaryName);
    return false;
}

void FolderHandle::Remove(const std::string& name) const noexcept {
    std::wstring path = native_->path + L"\\" + Wide(name, native_->namesAreUtf8);
    DeleteFileW(path.c_str());
}

}  // namespace quarrow
