// The refusal of a mesh that would pass the vertex budget, in one wording for every generator.

#include "procedural/mesh_vertex_budget.hpp"

#include "mesh/mesh_constants.hpp"

#include <cmath>
#include <cstdio>

namespace kavro_engine {

namespace {

constexpr std::string_view kTooLargeMiddle = " is too large: an estimated ";
constexpr std::string_view kBudgetMiddle = " vertices exceed the budget of ";
constexpr std::string_view kBudgetSuffix = " vertices";

std::string countText(double count)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f", count);
    return text;
}

} // namespace

std::optional<std::string> meshVertexBudgetError(std::string_view subject, double vertices)
{
    if (!(vertices > static_cast<double>(kMeshVertexBudget)) && std::isfinite(vertices)) return std::nullopt;
    return std::string(subject) + std::string(kTooLargeMiddle) + countText(vertices) + std::string(kBudgetMiddle) +
           std::to_string(kMeshVertexBudget) + std::string(kBudgetSuffix);
}

} // namespace kavro_engine
