// Fuzz harnesses: each takes any bytes, runs one part of quarrow on them and aborts
// when a property fails. libFuzzer drives them; the replay driver runs the seed
// corpus and the regression inputs through the same code in the ordinary build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow::fuzz {

// The decoder against the plain reference: same bytes and cells, any stream.
int DecoderAgainstReference(const std::uint8_t* data, std::size_t size);
// The entry index on any archive head.
int IndexReader(const std::uint8_t* data, std::size_t size);
// A whole extraction of an archive and a name list, in a temporary folder.
int WholeRun(const std::uint8_t* data, std::size_t size);
// vdk list, test and cat on an archive and a name list.
int VdkCommands(const std::uint8_t* data, std::size_t size);

}  // namespace quarrow::fuzz
