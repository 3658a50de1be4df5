#pragma once

// The tree generator ("tree"): grows a tree after the Arbaro method from a definition's parameters
// and seed and delivers it as a PreviewMesh with one semantic group per stem.

#include "procedural/procedural_generator.hpp"

#include <string>
#include <vector>

namespace kavro_engine {

class ArbaroTreeGenerator : public ProceduralGenerator {
public:
    ProceduralGeneratorDescriptor descriptor() const override;
    std::vector<std::string> validate(const ProceduralAssetDefinition& definition) const override;
    // Reports four stages; cancelling at any of the first three gives a cancelled, empty result. One
    // process-wide lock serialises every tree generation from growth to the finished mesh.
    ProceduralGenerationResult generate(const ProceduralAssetDefinition& definition,
                                        ProceduralGenerationContext& context) const override;
};

} // namespace kavro_engine
