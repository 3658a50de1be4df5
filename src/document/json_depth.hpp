#pragma once

// Every JSON document the program reads passes this check before it is parsed: arrays and objects
// nested deeper than kJsonMaxNestingDepth are refused with the library's own parse error, so no
// recursive copy, conversion or destruction of a parsed value can run out of stack.
// Large documents also get their tree's size estimated from the text before any of it is built, and
// can be parsed into a value whose release never allocates: the library's value destructor allocates a
// work list when it frees nested values, and an allocation failure there ends the program.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// Heap bytes that the parsed value of the text would take at most, estimated from its tokens in one
// pass without parsing (for 64-bit builds of the library's std::map objects and std::vector arrays).
// Escapes count as the bytes they take in the text, so the estimate of a string never falls short.
std::uintmax_t jsonTreeBytesEstimate(std::string_view text);

// The check a reader makes before it parses: throws std::runtime_error `refusalPrefix` +
// loadBudgetRefusal(maxBytes, file) when the text's tree would take more than `maxBytes`.
void requireJsonTreeWithin(std::string_view text, std::uintmax_t maxBytes, std::string_view refusalPrefix,
                           const std::filesystem::path& file);

// As parseJsonText, but into `document`, which the caller owns: when the parse fails, on bad text or
// for want of memory, what was built so far stays there for releaseJsonTree. The parse runs in a
// LoadBudgetRefusalSection: under a load budget, the allocation that passes it is refused.
void parseJsonTextInto(std::string_view text, nlohmann::json& document);

// Frees the value leaves first and leaves null: no step allocates, so it is safe after an allocation
// failure. Recursion follows the nesting, which parsing keeps within kJsonMaxNestingDepth.
void releaseJsonTree(nlohmann::json& value) noexcept;

// A parsed document released by releaseJsonTree on every way out, never by the library's allocating
// destructor: after an allocation failure that destructor would end the program.
class ParsedJsonTree {
public:
    ParsedJsonTree() = default;
    ~ParsedJsonTree() { releaseJsonTree(document); }
    ParsedJsonTree(const ParsedJsonTree&) = delete;
    ParsedJsonTree& operator=(const ParsedJsonTree&) = delete;

    nlohmann::json document;
};

} // namespace kavro_engine
