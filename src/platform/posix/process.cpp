/*
 * Sets how the process treats a closed pipe, and finds its first argument, its executable's name
 * through /proc and code offsets through the dynamic linker.
 */
#include "platform/process.h"

#include <climits>
#include <csignal>
#include <dlfcn.h>
#include <unistd.h>

namespace quarrow {

void PrepareProcess() noexcept {
    // A closed output pipe then fails the write (a console error) instead of ending
    // the process silently.
    std::signal(SIGPIPE, SIG_IGN);
}

std::string ArgumentOne(int argc, char** argv) { return argc > 1 && argv[1] ? argv[1] : ""; }

std::string ModuleFileName() {
    char path[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string full = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "quarrow";
    auto slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::uint32_t ModuleCodeOffset(const void* address) noexcept {
    Dl_info info{};
    // 0 stands for an address in no loaded module.
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return 0;
    auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    return static_cast<std::uint32_t>(offset);
}

}  // namespace quarrow
