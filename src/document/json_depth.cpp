// Nesting depth of JSON text, counted in one pass without parsing.

#include "document/json_depth.hpp"

#include "document/document_constants.hpp"

#include <iterator>
#include <string>

namespace kavro_engine {

namespace {

constexpr int kJsonTooDeepErrorId = 101;

} // namespace

std::optional<std::size_t> jsonTooDeepAt(std::string_view text)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxNestingDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

void requireJsonNestingDepth(std::string_view text)
{
    if (const std::optional<std::size_t> at = jsonTooDeepAt(text))
        throw nlohmann::json::parse_error::create(kJsonTooDeepErrorId, *at + 1, std::string(kJsonTooDeepMessage),
                                                  nullptr);
}

nlohmann::json parseJsonText(std::string_view text)
{
    requireJsonNestingDepth(text);
    return nlohmann::json::parse(text, nullptr, true, false);
}

nlohmann::json parseJsonStream(std::istream& in)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseJsonText(text);
}

} // namespace kavro_engine
