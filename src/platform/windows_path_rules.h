// The path rules of the Windows file system conventions, as pure functions so that
// every build can test them. Separators are backslash and colon; a forward slash
// is an ordinary character. In a double-byte code page the byte after a lead byte
// is never a separator; `isLeadByte` tells which bytes lead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

using LeadBytePredicate = bool (*)(unsigned char);

bool NoLeadBytes(unsigned char);

// Cut at the last period, unless a backslash or colon comes after it.
std::string WindowsRemoveExtension(std::string_view path, LeadBytePredicate isLeadByte = NoLeadBytes);

// Up to the last backslash or colon: a separating backslash is dropped; a colon, a
// leading backslash, or a backslash after a colon or another backslash stays.
std::string WindowsFolderPart(std::string_view path, LeadBytePredicate isLeadByte = NoLeadBytes);

// ".." and the components of dots and spaces that the system trims to it.
bool WindowsLeavesFolder(std::string_view component);

// The components of a relative path split at backslashes and slashes (both
// separate components for the system's file functions), without empty ones and ".".
std::vector<std::string> WindowsPathComponents(std::string_view path, LeadBytePredicate isLeadByte = NoLeadBytes);

// The last component after a backslash or slash: what the file gets as its name.
std::string WindowsLastComponent(std::string_view path, LeadBytePredicate isLeadByte = NoLeadBytes);

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with any extension and in any case.
bool WindowsDeviceName(std::string_view component);

}  // namespace quarrow
