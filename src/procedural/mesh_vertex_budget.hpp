#pragma once

// The one refusal of a generator whose mesh would pass the mesh vertex budget, weighed before the mesh
// is built.

#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

// "<subject> is too large: an estimated <vertices> vertices exceed the budget of <budget> vertices"
// when the count passes kMeshVertexBudget or is not finite; none otherwise.
std::optional<std::string> meshVertexBudgetError(std::string_view subject, double vertices);

} // namespace kavro_engine
