#pragma once

// The size of a tree before it is grown: stems, polygon vertices and leaves estimated from the
// parameters alone, so that a runaway parameter set is refused before it takes the memory.

#include "procedural/arbaro_parameters.hpp"

#include <optional>
#include <string>

namespace kavro_engine {

// Counts as doubles: the products of branch counts can pass any integer range.
struct ArbaroSizeEstimate {
    double stems = 0.0;
    double vertices = 0.0; // stem rings and leaf corners
    double leaves = 0.0;
};

// Every stem is assumed to carry its level's full branch count and every leaf-bearing stem its full
// leaf count; splits clone a stem at each of its segments. Close to the grown tree for ordinary
// parameters, and never far below it.
ArbaroSizeEstimate estimateArbaroTreeSize(const ArbaroTreeParameters& parameters);

// The error text when the estimate passes the mesh vertex budget, none otherwise.
std::optional<std::string> arbaroSizeBudgetError(const ArbaroSizeEstimate& estimate);

} // namespace kavro_engine
