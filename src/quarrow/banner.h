#pragma once

namespace quarrow {

class Console;

// The five lines every run begins with.
void ShowBanner(Console& console);

}  // namespace quarrow
