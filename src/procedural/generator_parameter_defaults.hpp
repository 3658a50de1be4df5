#pragma once

// What a built-in generator takes for a parameter key that a definition leaves out, for those who
// show parameters without generating (the editor's parameter rows).

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace kavro_engine {

// The numbers the generator with this id reads from the top level of "parameters", each with the
// value it uses when the key is missing; an empty object for any other id.
nlohmann::json builtInParameterDefaults(std::string_view generatorId);

} // namespace kavro_engine
