// A file that replaces another one takes over what the system keeps about the
// old one: its rights and, where the system lets this process give it, its owner.
#pragma once

#include <string>

namespace quarrow {

// Gives `file` the owner, group and mode of the existing file `model`, each as far
// as the system allows (an owner only a privileged process may give is left as it
// is). Best effort: nothing is reported.
void TakeOwnerAndMode(const std::string& file, const std::string& model) noexcept;

}  // namespace quarrow
