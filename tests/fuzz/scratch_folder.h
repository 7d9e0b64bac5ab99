// A temporary folder for one fuzzing process, emptied between inputs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::fuzz {

// The process's scratch folder, created on first use and removed at exit.
const std::filesystem::path& ScratchFolder();
// Removes everything inside the scratch folder.
void EmptyScratchFolder();
std::string ReadScratchFile(std::string_view name);
std::filesystem::path WriteScratchFile(std::string_view name, const std::vector<std::uint8_t>& bytes);

}  // namespace quarrow::fuzz
