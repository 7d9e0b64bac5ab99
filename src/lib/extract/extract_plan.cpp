#include "quarrow/extract_plan.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/paths.h"
#include "quarrow/path_pattern.h"

namespace quarrow {
std::string NumberedName(const std::string& path, unsigned n) {
    std::size_t nameStart = path.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = path.rfind('.');
    // A leading period starts a name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

std::vector<PlannedPath> PlanPaths(const std::vector<std::string>& paths, const std::vector<std::uint32_t>& numbers,
                                   const PlanOptions& options) {
    std::vector<PlannedPath> planned;
    planned.reserve(paths.size());
    // Each file's name as a case-blind system sees it, and the first entry there.
    std::unordered_map<std::string, std::uint32_t> taken;
    // Each exact path and the latest entry there: what a case-only meeting is told from.
    std::unordered_map<std::string, std::uint32_t> exact;
    // The next number to try for a name, so that many entries of one name cost
    // linear time, not quadratic.
    std::unordered_map<std::string, unsigned> nextNumber;
    // The files and the folders that earlier entries make, as a case-blind system sees them.
    std::unordered_set<std::string> files, folders;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        std::vector<std::string> components = PathComponents(paths[k], options.NamesAreUtf8);
        if (options.JunkPaths && components.size() > 1) components.erase(components.begin(), components.end() - 1);
        if (options.Lowercase)
            for (std::string& component : components) component = AsciiLower(component);
        PlannedPath entry;
        entry.Path = JoinComponents(components);
        auto [at, fresh] = taken.emplace(AsciiLower(entry.Path), numbers[k]);
        if (!fresh) {
            auto same = exact.find(entry.Path);
            entry.CaseOnly = same == exact.end();
            entry.CollidesWith = entry.CaseOnly ? at->second : same->second;
            if (options.Collisions == CollisionMode::Rename) {
                const std::string original = entry.Path;
                unsigned& n = nextNumber.emplace(at->first, 2).first->second;
                do {
                    entry.Path = NumberedName(original, n++);
                } while (!taken.emplace(AsciiLower(entry.Path), numbers[k]).second);
                entry.Renamed = true;
                // The number went into the last component (or is all of an empty path).
                std::string last = entry.Path.substr(entry.Path.rfind('/') + 1);
                if (components.empty()) components.push_back(std::move(last));
                else components.back() = std::move(last);
            }
        }
        const std::string file = AsciiLower(entry.Path);
        entry.AfterEarlier = files.count(file) > 0 || folders.count(file) > 0;
        for (std::size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
            std::string folder = file.substr(0, slash);
            entry.AfterEarlier = entry.AfterEarlier || files.count(folder) > 0;
            folders.insert(std::move(folder));
        }
        files.insert(file);
        exact[entry.Path] = numbers[k];
        entry.Components = std::move(components);
        planned.push_back(std::move(entry));
    }
    return planned;
}

}  // namespace quarrow
