// Little helpers for writing archive bytes by hand in tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace quarrow::testing {

std::string LittleEndian32(std::uint32_t value);
std::string BigEndian32(std::uint32_t value);
std::string LittleEndianWords(std::initializer_list<std::uint32_t> values);
std::string BigEndianWords(std::initializer_list<std::uint32_t> values);

}  // namespace quarrow::testing
