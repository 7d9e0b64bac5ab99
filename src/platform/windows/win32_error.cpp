/*
 * Fetches the system's message for an error code and trims the line break and spaces at its end.
 */
#include "platform/windows/win32_error.h"

#include <windows.h>

namespace quarrow {

std::string Win32ErrorText(unsigned long code) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                  sizeof buffer, nullptr);
    // The length is 0 if no message was found, which gives an empty text.
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace quarrow
