#include "platform/process.h"

#include <windows.h>

#include "platform/command_line.h"

namespace quarrow {

void PrepareProcess() noexcept {
    // No message boxes for a missing drive or a failed file open.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// Argument 1 by the splitting rule, from the raw command line.
std::string ArgumentOne(int, char**) { return CommandLineArgument(GetCommandLineA(), 1); }

std::string ModuleFileName() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string full(path, length);
    auto separator = full.find_last_of("\\/:");
    return separator == std::string::npos ? full : full.substr(separator + 1);
}

std::uint32_t ModuleCodeOffset(const void* address) noexcept {
    HMODULE module = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                      reinterpret_cast<std::uintptr_t>(module));
}

}  // namespace quarrow
