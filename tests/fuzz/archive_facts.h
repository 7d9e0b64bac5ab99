// What an archive's bytes say before quarrow reads them, for bounding fuzz runs.
#pragma once

#include <cstdint>
#include <vector>

namespace quarrow {
class Archive;
}  // namespace quarrow

namespace quarrow::fuzz {

// The entry count that the head announces (0 for Mac retail).
std::uint32_t EntryCountOf(const std::vector<std::uint8_t>& archive);

// The most bytes an extraction of the archive may write: the unpacked sizes of the
// present PC entries, or the Mac entry lengths up to the first negative one.
std::uint64_t WriteBound(const Archive& archive);

}  // namespace quarrow::fuzz
