#pragma once

// Maps generator ids to generator instances. Filled once before anything reads it, then only read on
// the thread that owns it; it has no lock.

#include "procedural/procedural_generator.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

class ProceduralGeneratorRegistry {
public:
    // False for a null generator, an empty descriptor id or an id already registered (the first stays).
    bool registerGenerator(std::shared_ptr<ProceduralGenerator> generator);
    // Exact, case-sensitive lookup; empty when no generator has the id.
    std::shared_ptr<ProceduralGenerator> find(std::string_view id) const;
    // The current descriptor of every generator, in registration order.
    std::vector<ProceduralGeneratorDescriptor> list() const;

private:
    std::unordered_map<std::string, std::shared_ptr<ProceduralGenerator>> generators_;
    std::vector<std::string> registrationOrder_; // keeps list() stable; the map's order is not
};

} // namespace kavro_engine
