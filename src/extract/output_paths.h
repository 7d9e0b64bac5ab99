// Where a demo or PC entry is written below the output folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow {

struct EntryTarget {
    std::string folder;  // to create when missing; empty when none is needed
    std::string path;
};

// Line `entry` of the name list names the entry's path; an empty line gives
// "<entry>.xxx" directly in the output folder. Raises EUnsafePath for a line that
// would lead out of the output folder or open a device.
EntryTarget PcEntryTarget(const std::string& outputFolder, const std::string& line, std::uint32_t entry);

// True for a line with a ".." component ("\" and "/" both separate components).
bool LeavesOutputFolder(std::string_view line);
// True for a line with a component that the system takes for a device.
bool NamesADeviceComponent(std::string_view line);

}  // namespace quarrow
