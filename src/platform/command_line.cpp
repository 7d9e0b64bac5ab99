#include "platform/command_line.h"

namespace quarrow {
namespace {

bool IsSeparator(char c) {
    auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// Reads the next argument from `rest` (advancing it); empty at the end of the line.
std::string NextArgument(std::string_view& rest) {
    for (;;) {
        if (!rest.empty() && IsSeparator(rest.front())) {
            rest.remove_prefix(1);
        } else if (rest.size() >= 2 && rest[0] == '"' && rest[1] == '"') {
            rest.remove_prefix(2);
        } else {
            break;
        }
    }

    std::string argument;
    bool quoted = false;
    while (!rest.empty() && rest.front() != '\0') {
        char c = rest.front();
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && IsSeparator(c)) {
            break;
        } else {
            argument += c;
        }
        rest.remove_prefix(1);
    }
    return argument;
}

}  // namespace

std::string CommandLineArgument(std::string_view commandLine, int index) {
    // A NUL ends the command line in any state.
    if (auto end = commandLine.find('\0'); end != std::string_view::npos) commandLine = commandLine.substr(0, end);

    std::string_view rest = commandLine;
    std::string argument;
    for (int i = 0; i <= index; ++i) {
        argument = NextArgument(rest);
        if (argument.empty()) return {};  // no argument 0 means no later ones either
    }
    return argument;
}

}  // namespace quarrow
