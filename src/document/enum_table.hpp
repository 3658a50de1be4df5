#pragma once

// Enumerations travel as lower-case snake_case keys. Matching is exact; a key missing from the
// table gives the enumeration's fallback value. Each enumeration keeps one table of its keys.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kavro_engine {

template <class E>
struct EnumKey {
    E value;
    std::string_view key;
};

template <class E>
E enumFromKey(std::string_view key, std::span<const EnumKey<E>> table, E fallback)
{
    for (const EnumKey<E>& entry : table) {
        if (entry.key == key) return entry.value;
    }
    return fallback;
}

// The key of a value; a value missing from the table gives the key of the fallback.
template <class E>
std::string_view enumKey(E value, std::span<const EnumKey<E>> table, E fallback)
{
    for (const EnumKey<E>& entry : table) {
        if (entry.value == value) return entry.key;
    }
    for (const EnumKey<E>& entry : table) {
        if (entry.value == fallback) return entry.key;
    }
    return {};
}

// Reads an enumeration key: a non-string fails with the library's type error.
template <class E>
E readEnumKey(const nlohmann::json& json, std::span<const EnumKey<E>> table, E fallback)
{
    const std::string& key = json.get_ref<const std::string&>();
    return enumFromKey(key, table, fallback);
}

// Overloads for tables written as plain arrays (a span cannot be deduced from an array).
template <class E, std::size_t N>
E enumFromKey(std::string_view key, const EnumKey<E> (&table)[N], E fallback)
{
    return enumFromKey(key, std::span<const EnumKey<E>>(table), fallback);
}

template <class E, std::size_t N>
std::string_view enumKey(E value, const EnumKey<E> (&table)[N], E fallback)
{
    return enumKey(value, std::span<const EnumKey<E>>(table), fallback);
}

template <class E, std::size_t N>
E readEnumKey(const nlohmann::json& json, const EnumKey<E> (&table)[N], E fallback)
{
    return readEnumKey(json, std::span<const EnumKey<E>>(table), fallback);
}

} // namespace kavro_engine
