#pragma once

// The contract between procedural generators and the rest of the program: the generator's identity,
// the progress it reports, the context one generation runs in and the result it returns.

#include "mesh/preview_mesh.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

class LoadBudgetScope;

struct ProceduralAssetDefinition;

struct ProceduralGeneratorDescriptor {
    std::string id; // registry key; definitions store it as generatorId
    std::string displayName;
    std::string category;
    uint32_t version = 1; // definitions store it as generatorVersion; a mismatch makes a cached mesh stale
};

struct GenerationProgress {
    float fraction = 0.0f;      // share of the work done, 0..1
    bool indeterminate = false; // show the stage text without a percentage
    std::string stage;
    std::string detail;
};

// A named part of a generated mesh.
struct SemanticGroup {
    std::string id;
    std::string name;
    std::string parentId; // empty for a top-level group
    std::vector<uint32_t> edgeIndices;
    std::vector<uint32_t> triangleIndices;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

struct ProceduralGenerationResult {
    PreviewMesh mesh;
    std::vector<SemanticGroup> semanticGroups;
    std::vector<std::string> warnings;
    std::string error; // empty when generation did not fail
    bool cancelled = false;

    // Not cancelled, no error, and a usable mesh (no status text; vertices with edges, or raster pixels).
    bool succeeded() const;
};

// What generate returns for a definition that failed validation: the first error and nothing built;
// no value when there are no errors.
std::optional<ProceduralGenerationResult> validationFailure(const std::vector<std::string>& errors);

using CancelFlag = std::shared_ptr<std::atomic<bool>>;
using GenerationProgressCallback = std::function<bool(const GenerationProgress&)>;
using DependencyResolver = std::function<std::filesystem::path(std::string_view assetId)>;

// Everything one generation runs in. It is moved into a queued job and used on the worker thread.
struct ProceduralGenerationContext {
    std::filesystem::path projectDirectory;
    std::filesystem::path cacheDirectory;     // <project>/cache/procedural/<asset id>
    std::filesystem::path temporaryDirectory; // <cacheDirectory>/tmp
    bool final = false;                       // the definition's quality is exactly "final"
    uint64_t seed = 0;
    std::string generationKey;            // opaque key by which the caller recognises the result
    CancelFlag cancelFlag;                // the queue puts the job's own flag here
    GenerationProgressCallback progress;  // returns false to ask the generator to stop
    DependencyResolver resolveDependency; // asset id of a dependency -> file
    // The load budget the job runs under, open on the worker thread while it generates (null outside a
    // queue). Past it the generation stops as if cancelled, and the queue refuses the job by name.
    const LoadBudgetScope* budget = nullptr;

    // Asked on the thread that generates: the job's flag is raised or its budget is spent.
    bool isCancelled() const;
    bool budgetExceeded() const;
    // False when cancelled (the callback is then not called), else the callback's answer (true without one).
    bool reportProgress(const GenerationProgress& report) const;
};

// A generation's refusal by its load budget: kProceduralGenerationBudgetPrefix and the budget's refusal
// naming the definition's display name, or the generation key when it has none.
std::string generationBudgetRefusal(uint64_t budgetBytes, const ProceduralAssetDefinition& definition,
                                    const ProceduralGenerationContext& context);

// A generator keeps no mutable state: the registry and queued jobs share one instance, and the main
// thread may ask for the descriptor while the worker thread runs generate.
class ProceduralGenerator {
public:
    virtual ~ProceduralGenerator() = default;
    virtual ProceduralGeneratorDescriptor descriptor() const = 0;
    // Every reason the definition cannot be generated; empty when it can.
    virtual std::vector<std::string> validate(const ProceduralAssetDefinition& definition) const = 0;
    // Reports every outcome in the result (error, cancelled, warnings) instead of throwing.
    virtual ProceduralGenerationResult generate(const ProceduralAssetDefinition& definition,
                                                ProceduralGenerationContext& context) const = 0;
};

// Builds the context callers use for one asset: the cache and temporary folders below the project,
// the quality flag and seed of the definition, and dependencies resolved below the project's assets.
// A dependency id that is not one plain file name resolves to an empty path, so an id read from a
// definition never reaches outside the assets folder.
ProceduralGenerationContext makeProceduralGenerationContext(const ProceduralAssetDefinition& definition,
                                                            const std::filesystem::path& projectDirectory,
                                                            std::string_view assetId);

} // namespace kavro_engine
