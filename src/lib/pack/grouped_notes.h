// Notes that come by the hundred (a folder of files named otherwise than the
// edition's entries, say) are told as a few examples and a count, so that the one
// note of another kind among them is still seen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

// Of the notes that hold `marker`, past the first few: one line "... and N more
// `what`" in place of the rest, after the last example kept.
inline void GroupNotes(std::vector<std::string>& notes, std::string_view marker, std::string_view what) {
    constexpr std::size_t kExamples = 5;
    constexpr std::size_t kMostShown = 8;  // up to this many are shown as they are
    std::size_t matching = 0;
    for (const std::string& note : notes) matching += note.find(marker) != std::string::npos;
    if (matching <= kMostShown) return;
    std::vector<std::string> kept;
    std::size_t seen = 0;
    for (std::string& note : notes) {
        if (note.find(marker) == std::string::npos) {
            kept.push_back(std::move(note));
            continue;
        }
        if (++seen <= kExamples) kept.push_back(std::move(note));
        if (seen == kExamples)
            kept.push_back("... and " + std::to_string(matching - kExamples) + " more " + std::string(what));
    }
    notes = std::move(kept);
}

}  // namespace quarrow
