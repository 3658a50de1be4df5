// The generator registry: registration refusals, exact lookup and the ordered descriptor list.

#include "procedural/procedural_generator_registry.hpp"

namespace kavro_engine {

// Keeps generators in a map for lookup by id and the ids in a vector that gives list() its order.
// registerGenerator adds to the vector only once the map has taken the id, so at() in list() finds
// every id it asks for.
bool ProceduralGeneratorRegistry::registerGenerator(std::shared_ptr<ProceduralGenerator> generator)
{
    if (!generator) return false;
    const ProceduralGeneratorDescriptor descriptor = generator->descriptor();
    if (descriptor.id.empty()) return false;
    const auto [it, inserted] = generators_.try_emplace(descriptor.id, std::move(generator));
    if (!inserted) return false;
    registrationOrder_.push_back(descriptor.id);
    return true;
}

std::shared_ptr<ProceduralGenerator> ProceduralGeneratorRegistry::find(std::string_view id) const
{
    const auto it = generators_.find(std::string(id));
    if (it == generators_.end()) return {};
    return it->second;
}

std::vector<ProceduralGeneratorDescriptor> ProceduralGeneratorRegistry::list() const
{
    std::vector<ProceduralGeneratorDescriptor> descriptors;
    descriptors.reserve(registrationOrder_.size());
    // The stored id is the one given at registration; the descriptor is asked for again on each
    // call.
    for (const std::string& id : registrationOrder_)
        descriptors.push_back(generators_.at(id)->descriptor());
    return descriptors;
}

} // namespace kavro_engine
