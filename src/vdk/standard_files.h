// "-" for a file, as tar and most tools take it: standard input for a list of
// lines (a name list, select arguments), standard output for the archive that pack
// and update write.
#pragma once

#include <functional>
#include <string>

#include "quarrow/pack.h"

namespace quarrow::vdk {

// True for "-".
bool IsStandardStream(const std::string& path);
// How notes name a list read from standard input.
inline const std::string kStandardInputName = "standard input";

// Standard input's bytes, for the list that `option` names. Standard input gives
// one list: a second option that asks for it raises CannotRun.
std::string ListFromStandardInput(const std::string& option);

// The bytes of the list at `path` ("-": standard input), read as they come: a
// pipe or a shell's <(...) too. Raises CannotRun "cannot open WHAT PATH: why".
std::string ListText(const std::string& path, const std::string& option, const std::string& what);

// Writes the archive to standard output: whole into a temporary file first (its
// table comes last), then copied out. Refuses a terminal before anything is done,
// as the bytes are no text. `write` gets the options with OutputPath set to the
// temporary file, and returns what WriteArchive returns.
PackSummary ArchiveToStandardOutput(PackOptions options, const std::function<PackSummary(const PackOptions&)>& write);
// Raises CannotRun when standard output is a terminal.
void RefuseTerminalForArchive();

}  // namespace quarrow::vdk
