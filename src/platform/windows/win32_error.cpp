/*
 * Turns Windows error codes into message text and into errno numbers, using nothing but the code
 * passed in.
 */
#include "platform/windows/win32_error.h"

#include <cerrno>
#include <windows.h>

namespace quarrow {

// A code the system has no text for gives length 0 and so an empty string.
std::string Win32ErrorText(unsigned long code) {
    char buffer[512];
    // Inserts are ignored because no arguments are passed for placeholders such as %1 in a system
    // message.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                  sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The system ends its messages with a line end, so "Access is denied.\r\n" comes back without
    // it and fits inside a longer message.
    return text;
}

// Several codes share one number, so the mapping cannot be reversed: a sharing violation and a
// denied access both give EACCES.
int ErrnoOfWin32(unsigned long code) {
    switch (code) {
    case 0: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return 0;  // none that stands for it: the failure carries no number
    }
}

}  // namespace quarrow
