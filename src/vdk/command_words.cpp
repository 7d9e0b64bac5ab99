/*
 * Turns the command-line parser's failures into one-line messages and builds the value checks
 * whose wording those messages carry. OneOf and NumberFrom return validators that answer an empty
 * string for a good value and a "must be ..." phrase for a bad one; ExplainParseError later finds
 * that phrase again through WithoutColon. Arguments the parser did not expect go to Unexpected,
 * which searches the other commands' options first and then asks Nearest for a close spelling. No
 * state is kept between calls.
 */
#include "command_words.h"

#include <algorithm>
#include <numeric>

namespace quarrow::vdk {
namespace {

// Counts single-byte insertions, deletions and replacements with one row instead of a full table:
// when round i starts, row[j] is the distance from the first i-1 bytes of `a` to the first j of
// `b`. Two swapped letters cost 2, so "lsit" is 2 from "list".
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the upper-left neighbour, which row[j - 1] has already overwritten by the time
        // row[j] needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "--format: must be ..." -> "--format must be ...".
std::string WithoutColon(std::string text) {
    // The search includes "must be", so a colon elsewhere in the parser's text stays.
    const std::size_t colon = text.find(": must be ");
    if (colon != std::string::npos) text.erase(colon, 1);
    return text;
}

// The options a command takes, by their long and short names.
std::vector<std::string> OptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

std::string Unexpected(const std::string& what, const CLI::App& command, const CLI::App& vdk) {
    // "The following argument was not expected: X" (or "arguments were ...: X Y").
    const std::size_t colon = what.find(": ");
    const std::string extras = colon == std::string::npos ? what : what.substr(colon + 2);
    std::vector<std::string> arguments;
    // A missing space gives npos, which min turns into the end of the text, so the last word is
    // kept and `at` then passes the size and ends the loop. Repeated spaces make empty pieces,
    // which are skipped.
    for (std::size_t at = 0; at <= extras.size();) {
        const std::size_t end = std::min(extras.find(' ', at), extras.size());
        if (end > at) arguments.push_back(extras.substr(at, end - at));
        at = end + 1;
    }
    if (arguments.empty()) return "unexpected argument";
    // An option among them says more than the value that came with it.
    std::string argument = arguments.front();
    for (const std::string& candidate : arguments)
        if (candidate.rfind('-', 0) == 0) {
            argument = candidate;
            break;
        }
    if (argument.rfind('-', 0) != 0) return "unexpected argument '" + argument + "'";
    // One that another command takes does nothing here: said so, not guessed at.
    const std::string name = argument.substr(0, argument.find('='));
    // The empty filter asks for every subcommand; the call without arguments in ExplainParseError
    // gives only those that were parsed.
    for (const CLI::App* other : vdk.get_subcommands({})) {
        const std::vector<std::string> names = OptionNames(*other);
        if (other != &command && std::find(names.begin(), names.end(), name) != names.end())
            return name + " does not apply to " + command.get_name();
    }
    std::string text = "unknown option " + argument;
    if (auto near = Nearest(argument.substr(0, argument.find('=')), OptionNames(command)))
        text += " (did you mean " + *near + "?)";
    return text;
}

}  // namespace

// The test for the first word comes before the test for the last, so a single word stands alone
// without " or ". No words give an empty string.
std::string WordList(const std::vector<std::string>& words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
        list.append(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ").append(words[i]);
    return list;
}

CLI::Validator OneOf(std::vector<std::string> words) {
    // Must be built before the capture below moves `words` away.
    const std::string list = WordList(words);
    return {[words = std::move(words), list](std::string& value) {
                return std::find(words.begin(), words.end(), value) != words.end() ? std::string() : "must be " + list;
            },
            "", ""};
}

CLI::Validator NumberFrom(unsigned low, unsigned high) {
    const std::string range = "must be a number from " + std::to_string(low) + " to " + std::to_string(high);
    return {[low, high, range](std::string& value) {
                // Nine digits at most keep the value under 1,000,000,000, so std::stoul cannot
                // overflow even a 32-bit unsigned long. The digit test also refuses signs, spaces
                // and text like "12x", of which std::stoul would read just the start.
                const bool number =
                    !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
                const bool inRange = number && std::stoul(value) >= low && std::stoul(value) <= high;
                return inRange ? std::string() : std::string(range);
            },
            "", ""};
}

std::optional<std::string> Nearest(std::string_view word, const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        // A candidate that continues the word costs 1 however much is left to type: "ext" is 1
        // from "extract", not 4. An exact match still wins with 0.
        const std::size_t distance =
            candidate.size() > word.size() && candidate.rfind(word, 0) == 0 ? 1 : EditDistance(word, candidate);
        // The strict comparison keeps the earlier candidate on a tie, so the order of `candidates`
        // matters.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Near: a slip of a key or two, not another word.
    if (!best || bestDistance > std::max<std::size_t>(2, word.size() / 3)) return std::nullopt;
    return best;
}

std::string ExplainParseError(const CLI::ParseError& error, CLI::App& app) {
    CLI::App* command = &app;
    // The last subcommand parsed is the one explained; with none, `command` stays the app itself,
    // which the tests below read as "no command given".
    for (CLI::App* parsed : app.get_subcommands()) command = parsed;
    const std::string what = error.what();
    std::string text;
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        text = Unexpected(what, *command, app);
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        text = what.substr(0, what.find(':')) + " needs a value";
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // "archive is required": a missing argument; "--output is required": an option.
        const std::string name = what.substr(0, what.find(' '));
        // A name starting with a dash keeps the parser's sentence; otherwise "archive is required"
        // becomes "the archive is missing".
        text = command == &app ? "no command given" : name.rfind('-', 0) == 0 ? what : "the " + name + " is missing";
    } else {
        text = WithoutColon(what);
    }
    const std::string more = command == &app ? "vdk --help" : "vdk help " + command->get_name();
    return text + " (see " + more + ")";
}

}  // namespace quarrow::vdk
