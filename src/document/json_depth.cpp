// Nesting depth and tree size of JSON text, counted in one pass without parsing; a parse into a value
// the caller owns, and its release without allocating.

#include "document/json_depth.hpp"

#include "document/document_constants.hpp"
#include "document/load_budget.hpp"

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kavro_engine {

namespace {

constexpr int kJsonTooDeepErrorId = 101;

using Json = nlohmann::json;

// Heap bytes per token of a parsed tree on 64-bit builds, each allocation taken as glibc takes it
// (8 bytes more, rounded up to 16, at least 32). A value is 16 bytes, and an array's vector may have
// room for twice its elements after growing. A member is a map node (links 32, key 32, value 16). A
// container is its heap vector or map (24 or 48 bytes). A string value is a heap std::string of 32
// bytes, and text past the 15 bytes a std::string keeps inside takes its length and 1 to 24 bytes more.
constexpr std::uintmax_t kTreeValueBytes = 32;
constexpr std::uintmax_t kTreeMemberBytes = 96;
constexpr std::uintmax_t kTreeContainerBytes = 64;
constexpr std::uintmax_t kTreeStringBytes = 80;

// Builds the value as the library's own parser does (a repeated key keeps its last value), into a
// document that outlives the parse, so that a failure leaves what was built to releaseJsonTree.
class JsonTreeBuilder {
public:
    explicit JsonTreeBuilder(Json& document) : root(document) { open.reserve(kJsonMaxNestingDepth + 1); }

    bool null() { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return place(Json(value)) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)) != nullptr; }
    bool string(Json::string_t& value) { return place(Json(std::move(value))) != nullptr; }
    bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return enter(Json::value_t::object); }
    bool start_array(std::size_t) { return enter(Json::value_t::array); }
    bool end_object() { return leave(); }
    bool end_array() { return leave(); }

    bool key(Json::string_t& name)
    {
        member = &open.back()->get_ref<Json::object_t&>()[std::move(name)];
        // A repeated key: its earlier value goes without the library's allocating destructor.
        releaseJsonTree(*member);
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    // Where the value lands: the root, the end of the open array, or the member whose key came last.
    Json* place(Json&& value)
    {
        if (open.empty()) {
            root = std::move(value);
            return &root;
        }
        if (Json::array_t* array = open.back()->get_ptr<Json::array_t*>()) {
            array->push_back(std::move(value));
            return &array->back();
        }
        *member = std::move(value);
        return member;
    }

    bool enter(Json::value_t type)
    {
        open.push_back(place(Json(type)));
        return true;
    }

    bool leave()
    {
        open.pop_back();
        return true;
    }

    Json& root;
    // The arrays and objects being filled, innermost last; an element's address holds while it is
    // open, since only the innermost container grows.
    std::vector<Json*> open;
    Json* member = nullptr;
};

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

std::uintmax_t jsonTreeBytesEstimate(std::string_view text)
{
    // Every element or member but the first of its container follows a comma; the firsts are counted
    // with the containers (an empty one counts one too many), the root once.
    std::uintmax_t values = 1;
    std::uintmax_t members = 0;
    std::uintmax_t containers = 0;
    std::uintmax_t strings = 0;
    std::uintmax_t stringBytes = 0;
    std::size_t stringStart = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                stringBytes += i - stringStart + 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            stringStart = i;
            ++strings;
            break;
        case '[':
        case '{': ++containers; break;
        case ',': ++values; break;
        case ':': ++members; break;
        default: break;
        }
    }
    if (inString) stringBytes += text.size() - stringStart;
    return (values + containers) * kTreeValueBytes + members * kTreeMemberBytes + containers * kTreeContainerBytes +
           strings * kTreeStringBytes + stringBytes;
}

void parseJsonTextInto(std::string_view text, nlohmann::json& document)
{
    releaseJsonTree(document);
    requireJsonNestingDepth(text);
    JsonTreeBuilder builder(document);
    // Nothing here frees a tree through the library's destructor (a repeated key's value and the tree
    // itself go through releaseJsonTree), so the load budget may refuse inside the parse.
    const LoadBudgetRefusalSection refusable;
    Json::sax_parse(text, &builder, Json::input_format_t::json, true, false);
}

void releaseJsonTree(nlohmann::json& value) noexcept
{
    // Emptied first, a container's own release has no nested values to gather, which is the one step
    // of the library's destructor that allocates.
    if (Json::array_t* array = value.get_ptr<Json::array_t*>()) {
        while (!array->empty()) {
            releaseJsonTree(array->back());
            array->pop_back();
        }
    } else if (Json::object_t* object = value.get_ptr<Json::object_t*>()) {
        while (!object->empty()) {
            const auto last = std::prev(object->end());
            releaseJsonTree(last->second);
            object->erase(last);
        }
    }
    value = nullptr;
}

void requireJsonTreeWithin(std::string_view text, std::uintmax_t maxBytes, std::string_view refusalPrefix,
                           const std::filesystem::path& file)
{
    if (jsonTreeBytesEstimate(text) > maxBytes)
        throw std::runtime_error(std::string(refusalPrefix) + loadBudgetRefusal(maxBytes, file.string()));
}

} // namespace kavro_engine
