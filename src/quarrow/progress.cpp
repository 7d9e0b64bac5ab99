#include "progress.h"

#include "platform/console.h"

namespace quarrow {

void BeginProgress(Console& console) {
    console.Write("Extracted: ");
    console.Flush();
}

void ShowProgress(Console& console, std::uint32_t done, std::uint32_t entryCount) {
    auto percent = static_cast<unsigned>(std::uint64_t{done} * 100 / entryCount);
    const char text[] = {static_cast<char>('0' + percent / 100),
                         static_cast<char>('0' + percent / 10 % 10),
                         static_cast<char>('0' + percent % 10),
                         '%',
                         '\b',
                         '\b',
                         '\b',
                         '\b'};
    console.Write(std::string_view(text, sizeof text));

    // A terminal must show every change at once. A repeated percentage already
    // stands on the screen, and a file or pipe only needs the bytes in order, so
    // those writes wait in the buffer.
    std::uint64_t previous = done > 1 ? std::uint64_t{done - 1} * 100 / entryCount : ~std::uint64_t{0};
    if (console.IsTerminal() && previous != percent) console.Flush();
    else console.Check();
}

void EndProgress(Console& console) {
    console.WriteLine();
    console.WriteLine();
    console.Write("Extraction finished!");
    console.Flush();
}

}  // namespace quarrow
