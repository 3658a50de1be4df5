// The root object's named scalar members, read with the JSON library's event parser.

#include "document/json_top_level_scalars.hpp"

#include "document/load_budget.hpp"

#include <string>
#include <utility>

namespace kavro_engine {
namespace {

using Json = nlohmann::json;

// Depth 1 is inside the root object; only its members named in `keys` are kept.
class TopLevelScalarReader {
public:
    TopLevelScalarReader(std::span<const std::string_view> keys, Json& fields) : keys_(keys), fields_(fields) {}

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(Json(value)); }
    bool string(Json::string_t& value) { return depth_ == 1 && kept_ ? scalar(Json(std::move(value))) : true; }
    bool binary(Json::binary_t&) { return scalar(Json(nullptr)); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name)
    {
        if (depth_ != 1) return true;
        kept_ = nullptr;
        for (const std::string_view known : keys_) {
            if (name == known) kept_ = &fields_[name];
        }
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    // The value replaced is a scalar or an empty container: its release allocates nothing.
    bool scalar(Json&& value)
    {
        if (depth_ == 1 && kept_) *kept_ = std::move(value);
        return true;
    }

    bool open(Json::value_t type)
    {
        if (depth_ == 0 && type == Json::value_t::object) fields_ = Json::object();
        if (depth_ == 1 && kept_) *kept_ = Json(type);
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        return true;
    }

    std::span<const std::string_view> keys_;
    Json& fields_;
    Json* kept_ = nullptr;
    std::size_t depth_ = 0;
};

} // namespace

void readJsonTopLevelScalars(std::string_view text, std::span<const std::string_view> keys, ParsedJsonTree& fields)
{
    releaseJsonTree(fields.document);
    requireJsonNestingDepth(text);
    TopLevelScalarReader reader(keys, fields.document);
    // The reader keeps a few scalars in a tree released without allocating: the load budget may
    // refuse inside the parse.
    const LoadBudgetRefusalSection refusable;
    Json::sax_parse(text, &reader, Json::input_format_t::json, true, false);
}

} // namespace kavro_engine
