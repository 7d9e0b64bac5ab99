#include "platform/file_owner.h"

#include <windows.h>

namespace quarrow {

// Rights on Windows come from the folder's inherited access list; the one
// attribute a user sets on an archive is read-only, which stays with the old file.
void TakeOwnerAndMode(const std::string& file, const std::string& model) noexcept {
    const DWORD attributes = GetFileAttributesA(model.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (kept != 0) SetFileAttributesA(file.c_str(), GetFileAttributesA(file.c_str()) | kept);
}

}  // namespace quarrow
