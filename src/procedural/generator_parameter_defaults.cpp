// The built-in generators' parameter defaults, by generator id.

#include "procedural/generator_parameter_defaults.hpp"

#include "procedural/arbaro_parameters.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/text_generator.hpp"

#include <nlohmann/json.hpp>

namespace kavro_engine {

// The values come from each generator's own module, so they are kept in one place. A new generator
// needs its own line here, or its id gives the empty object.
nlohmann::json builtInParameterDefaults(std::string_view generatorId)
{
    if (generatorId == kTreeGeneratorId) return treeParameterDefaults();
    if (generatorId == kTextGeneratorId) return textParameterDefaults();
    return nlohmann::json::object();
}

} // namespace kavro_engine
