// The words of vdk's command line as people meet them: a value that must be one of
// a few words, a number in a range, the nearest command to a mistyped one, and the
// parser's failures said in vdk's own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace quarrow::vdk {

// "a, b or c".
std::string WordList(const std::vector<std::string>& words);

// A value that must be one of `words`: "--format must be text or json".
CLI::Validator OneOf(std::vector<std::string> words);
// A whole number from `low` to `high`: "--threads must be a number from 1 to 256".
CLI::Validator NumberFrom(unsigned low, unsigned high);

// The candidate nearest to `word` (by edits, or the one it begins), if near enough
// to be what was meant.
std::optional<std::string> Nearest(std::string_view word, const std::vector<std::string>& candidates);

// The parser's failure as vdk says it, with where to read more: the command's help
// when one was named, else vdk's.
std::string ExplainParseError(const CLI::ParseError& error, CLI::App& app);

}  // namespace quarrow::vdk
