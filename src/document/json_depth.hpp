#pragma once

// Every JSON document the program reads passes this check before it is parsed: arrays and objects
// nested deeper than kJsonMaxNestingDepth are refused with the library's own parse error, so no
// recursive copy, conversion or destruction of a parsed value can run out of stack.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <optional>
#include <string_view>

namespace kavro_engine {

// Byte offset of the bracket that opens a level deeper than the limit; nothing within the limit.
// Brackets inside strings do not count.
std::optional<std::size_t> jsonTooDeepAt(std::string_view text);

// Throws nlohmann::json::parse_error when the text is nested too deep.
void requireJsonNestingDepth(std::string_view text);

// Strict parse (exceptions on, no comments) after the depth check.
nlohmann::json parseJsonText(std::string_view text);
// Reads the rest of the stream, then as parseJsonText.
nlohmann::json parseJsonStream(std::istream& in);

} // namespace kavro_engine
