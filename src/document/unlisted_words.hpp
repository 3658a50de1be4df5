#pragma once

// Words that a file holds where an enumeration's table lists none of them. A record keeps such a word
// as a value past the table (kFirstUnlistedWordValue + the word's number), so that it is written back
// exactly as it was read while the record stays a small plain value. Each distinct word gets one number
// for the life of the process, shared by every enumeration: equal words compare equal as values.

#include "document/enum_table.hpp"

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Enumerations that keep unlisted words are 16-bit and number their named values below this.
inline constexpr uint16_t kFirstUnlistedWordValue = 256;

// The number of a word, given it on first sight. Throws (kTooManyUnlistedWordsPrefix) once every
// number is taken. Safe from any thread.
uint16_t unlistedWordNumber(std::string_view word);
// The word of a number; a number never given yields the empty text. The text lives as long as the process.
std::string_view unlistedWord(uint16_t number);

// The value of a key: the table's value, else the kept word.
template <class E> E openEnumFromKey(std::string_view key, EnumTable<E> table)
{
    for (const EnumKey<E>& entry : table) {
        if (entry.key == key) return entry.value;
    }
    return static_cast<E>(kFirstUnlistedWordValue + unlistedWordNumber(key));
}

// The key of a value: the table's key, else the kept word (empty for a value that is neither).
template <class E> std::string_view openEnumKey(E value, EnumTable<E> table)
{
    for (const EnumKey<E>& entry : table) {
        if (entry.value == value) return entry.key;
    }
    const auto raw = static_cast<uint16_t>(value);
    if (raw < kFirstUnlistedWordValue) return {};
    return unlistedWord(static_cast<uint16_t>(raw - kFirstUnlistedWordValue));
}

} // namespace kavro_engine
