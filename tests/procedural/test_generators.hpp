/*
 * Lets tests drive code that uses generators without the cost or the changing output of a real
 * one. A test hands over a function, or none to get the fixed triangle, and afterwards reads the
 * public counters to see how often the generator was asked.
 */
#pragma once

// A small generator for tests: its descriptor is fixed at construction and its generate runs a
// function the test gives, counting the calls. Plus a one-triangle result that succeeds.

#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_engine::test {

inline ProceduralGenerationResult oneTriangleResult()
{
    ProceduralGenerationResult result;
    PreviewMesh& mesh = result.mesh;
    // The corners span 1 in x and 0.5 in y, and the bounds of the mesh and of the group repeat
    // these numbers. Change them together.
    mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.1f}};
    mesh.edges = {{0, 1}, {1, 2}, {2, 0}};
    mesh.triangles = {{0, 1, 2}};
    PreviewMaterial bark;
    bark.id = "bark";
    bark.name = "Bark";
    bark.baseColor = {0.25f, 0.5f, 0.75f, 1.0f};
    mesh.materials = {bark};
    // One entry per triangle, an index into materials; triangleEdges and the cluster lists run
    // parallel to triangles or edges in the same way.
    mesh.triangleMaterials = {0};
    mesh.triangleEdges = {{0, 1, 2}};
    mesh.triangleClusters = {0};
    mesh.edgeClusters = {0, 0, 1};
    mesh.boundsWidth = 1.0f;
    mesh.boundsHeight = 0.5f;
    SemanticGroup trunk;
    trunk.id = "trunk";
    trunk.name = "Trunk";
    trunk.edgeIndices = {0, 1, 2};
    trunk.triangleIndices = {0};
    trunk.maxX = 1.0f;
    trunk.maxY = 0.5f;
    result.semanticGroups = {trunk};
    result.warnings = {"thin branch"};
    return result;
}

class TestGenerator : public ProceduralGenerator {
public:
    using Body =
        std::function<ProceduralGenerationResult(const ProceduralAssetDefinition&, ProceduralGenerationContext&)>;

    explicit TestGenerator(std::string id, Body body = {}, uint32_t version = 1)
        : id_(std::move(id)), body_(std::move(body)), version_(version)
    {
    }

    ProceduralGeneratorDescriptor descriptor() const override
    {
        ++descriptorCalls;
        return {id_, "Test " + id_, "Tests", version_};
    }

    std::vector<std::string> validate(const ProceduralAssetDefinition& definition) const override
    {
        if (definition.generatorId != id_) return {"wrong generator"};
        return {};
    }

    ProceduralGenerationResult generate(const ProceduralAssetDefinition& definition,
                                        ProceduralGenerationContext& context) const override
    {
        ++generateCalls;
        // An empty std::function would throw when called, so a generator built without a body
        // returns the triangle instead.
        if (!body_) return oneTriangleResult();
        return body_(definition, context);
    }

    // Mutable because the counting methods are const, and atomic so that calls from several
    // threads are all counted.
    mutable std::atomic<int> descriptorCalls{0};
    mutable std::atomic<int> generateCalls{0};

private:
    std::string id_;
    Body body_;
    uint32_t version_;
};

} // namespace kavro_engine::test
