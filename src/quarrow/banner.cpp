/*
 * Writes the fixed title, build and usage lines, with a blank line closing each block.
 */
#include "banner.h"

#include "platform/console.h"

namespace quarrow {

void ShowBanner(Console& console) {
    console.WriteLine("Quorvane's Valdrekka Extractor");
    console.WriteLine("Build 9 - 14 XI 2015");
    console.WriteLine();
    console.WriteLine("Usage: quarrow [input.vdk]");
    console.WriteLine();
}

}  // namespace quarrow
