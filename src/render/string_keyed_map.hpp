#pragma once

// Hash maps under string keys that are looked up by std::string_view as well, without making a
// std::string for the lookup (the frame looks its meshes' buffers up by asset id on every draw).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavro_engine {

struct StringKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

template <typename Value> using StringKeyedMap = std::unordered_map<std::string, Value, StringKeyHash, std::equal_to<>>;

// The entry under key, made with a default value when there is none.
template <typename Value> Value& entryFor(StringKeyedMap<Value>& map, std::string_view key)
{
    const auto found = map.find(key);
    if (found != map.end()) return found->second;
    return map.try_emplace(std::string(key)).first->second;
}

} // namespace kavro_engine
