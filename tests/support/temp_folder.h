// A fresh folder under the system's temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace quarrow::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file below the folder (creating its folders) and returns its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);

// Every regular file below `root`, as "relative/path" -> bytes.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);

}  // namespace quarrow::testing
