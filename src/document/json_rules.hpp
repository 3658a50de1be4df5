#pragma once

// The one rule set by which every record reads its JSON form:
// - required keys fail with the library's "key '<key>' not found";
// - optional keys fall back to a default when missing, and fail on a wrong type (null included);
// - keys read only if present keep the field's current value when missing;
// - a value that is not an object fails with the library's "cannot use at() with"/"cannot use value() with";
// - numbers accept any JSON number and true/false; fractions truncate toward zero in integer fields;
//   an unsigned field refuses a number that is negative once truncated (-1 and below) with the
//   library's type error, so a fraction between -1 and 0 reads as 0.
// Writers build plain nlohmann::json values; writeJsonDocument (json_document.hpp) formats them.

#include "document/enum_table.hpp"
#include "document/unlisted_words.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace kavro_engine {

template <class T> inline constexpr bool kIsJsonNumberField = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// The library's id of "type must be number, but is <type>", shared by the refusal of a negative
// number in an unsigned field.
inline constexpr int kJsonNumberTypeErrorId = 302;

// Refuses a negative number for an unsigned field as the library refuses a value of the wrong type,
// with its own type error, so every reader that wraps the library's errors wraps this one too.
[[noreturn]] inline void throwNegativeNumber(const nlohmann::json& json)
{
    throw nlohmann::json::type_error::create(kJsonNumberTypeErrorId,
                                             "number must not be negative, but is " + json.dump(), &json);
}

// Fails the way the library does when a key is looked up in something that is not an object.
inline void requireJsonObject(const nlohmann::json& json, std::string_view key)
{
    if (json.is_object()) return;
    (void)json.value(std::string(key), 0); // throws "cannot use value() with <type>"
}

// Reads any JSON number (or boolean) into an arithmetic field. Integer fields truncate toward zero
// and saturate at their range, so no float-to-integer conversion is ever out of range. An unsigned
// field refuses a number that truncates below zero instead of wrapping it.
template <class T> void readNumber(const nlohmann::json& json, T& out)
{
    static_assert(kIsJsonNumberField<T>);
    if (!json.is_number() && !json.is_boolean()) {
        out = json.get<T>(); // throws "type must be number, but is <type>"
        return;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (json.is_boolean()) {
            out = json.get<bool>() ? T(1) : T(0);
            return;
        }
        // Beyond the field's range the value saturates (the conversion itself would be undefined).
        const double value = json.get<double>();
        const auto high = static_cast<double>(std::numeric_limits<T>::max());
        out = value > high ? std::numeric_limits<T>::max()
                           : (value < -high ? std::numeric_limits<T>::lowest() : static_cast<T>(value));
    } else {
        if constexpr (std::is_unsigned_v<T>) {
            if (json.is_number_integer() && !json.is_number_unsigned() && json.get<int64_t>() < 0)
                throwNegativeNumber(json);
            if (json.is_number_float() && std::trunc(json.get<double>()) < 0.0) throwNegativeNumber(json);
        }
        if (!json.is_number_float()) {
            if (json.is_number_unsigned()) {
                const auto value = json.get<uint64_t>();
                out = value > static_cast<uint64_t>(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max()
                                                                                   : static_cast<T>(value);
                return;
            }
            if (json.is_boolean()) {
                out = json.get<bool>() ? T(1) : T(0);
                return;
            }
            const auto value = json.get<int64_t>();
            if (value < static_cast<int64_t>(std::numeric_limits<T>::lowest())) {
                out = std::numeric_limits<T>::lowest();
            } else if (std::is_signed_v<T> && value > static_cast<int64_t>(std::numeric_limits<T>::max())) {
                out = std::numeric_limits<T>::max();
            } else {
                out = static_cast<T>(value);
            }
            return;
        }
        const double value = std::trunc(json.get<double>());
        const auto low = static_cast<double>(std::numeric_limits<T>::lowest());
        const auto high = static_cast<double>(std::numeric_limits<T>::max());
        if (value <= low) {
            out = std::numeric_limits<T>::lowest();
        } else if (value >= high) {
            out = std::numeric_limits<T>::max();
        } else {
            out = static_cast<T>(value);
        }
    }
}

// Reads one value with the rules above: numbers through readNumber, everything else (strings,
// booleans, lists, records with their own from_json) through the library.
template <class T> void readValue(const nlohmann::json& json, T& out)
{
    if constexpr (kIsJsonNumberField<T>) {
        readNumber(json, out);
    } else {
        json.get_to(out);
    }
}

template <class T> void readRequired(const nlohmann::json& json, std::string_view key, T& out)
{
    readValue(json.at(std::string(key)), out);
}

template <class T, class D>
void readOptional(const nlohmann::json& json, std::string_view key, T& out, const D& fallback)
{
    requireJsonObject(json, key);
    const auto it = json.find(key);
    if (it == json.end()) {
        out = fallback;
        return;
    }
    readValue(*it, out);
}

template <class T> void readIfPresent(const nlohmann::json& json, std::string_view key, T& out)
{
    requireJsonObject(json, key);
    const auto it = json.find(key);
    if (it == json.end()) return;
    readValue(*it, out);
}

// Reads an enumeration key: a non-string fails with the library's type error.
template <class E> E readEnumKey(const nlohmann::json& json, EnumTable<E> table, E fallback)
{
    if (!json.is_string()) (void)json.get<std::string>(); // throws "type must be string, but is <type>"
    const std::string& key = json.get_ref<const std::string&>();
    return enumFromKey(key, table, fallback);
}

// Reads an optional key of an enumeration that keeps unlisted words (unlisted_words.hpp): an absent
// key gives the fallback, a non-string fails with the library's type error, any other text is kept.
template <class E>
void readOptionalOpenEnum(const nlohmann::json& json, std::string_view key, E& out, EnumTable<E> table, E fallback)
{
    requireJsonObject(json, key);
    const auto it = json.find(key);
    if (it == json.end()) {
        out = fallback;
        return;
    }
    if (!it->is_string()) (void)it->get<std::string>(); // throws "type must be string, but is <type>"
    out = openEnumFromKey<E>(it->get_ref<const std::string&>(), table);
}

} // namespace kavro_engine
