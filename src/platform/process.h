// What the program needs of its own process.
#pragma once

#include <cstdint>
#include <string>

namespace quarrow {

// Sets the process up for the run (a closed output pipe must be a console error).
void PrepareProcess() noexcept;

// Argument 1 of the command line; empty when there is none.
std::string ArgumentOne(int argc, char** argv);

// The file name, without its folder, of the program's executable.
std::string ModuleFileName();

// A code address counted from the load address of the module that holds it.
std::uint32_t ModuleCodeOffset(const void* address) noexcept;

}  // namespace quarrow
