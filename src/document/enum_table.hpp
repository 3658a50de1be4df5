#pragma once

// Enumerations travel as lower-case snake_case keys. Matching is exact; a key missing from the
// table gives the enumeration's fallback value. Each enumeration keeps one table of its keys.
// Tables may be plain arrays or spans: the enumeration type is taken from the value or fallback.
// Reading a key from JSON is in json_rules.hpp, so that the record headers need no JSON library.

#include <span>
#include <string_view>
#include <type_traits>

namespace kavro_engine {

template <class E> struct EnumKey {
    E value;
    std::string_view key;
};

template <class E> using EnumTable = std::type_identity_t<std::span<const EnumKey<E>>>;

template <class E> E enumFromKey(std::string_view key, EnumTable<E> table, E fallback)
{
    for (const EnumKey<E>& entry : table) {
        if (entry.key == key) return entry.value;
    }
    return fallback;
}

// The key of a value; a value missing from the table gives the key of the fallback.
template <class E> std::string_view enumKey(E value, EnumTable<E> table, E fallback)
{
    for (const EnumKey<E>& entry : table) {
        if (entry.value == value) return entry.key;
    }
    for (const EnumKey<E>& entry : table) {
        if (entry.value == fallback) return entry.key;
    }
    return {};
}

} // namespace kavro_engine
