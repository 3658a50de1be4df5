// The generator contract's small behaviours: result success, cancellation and progress reports.

#include "procedural/procedural_generator.hpp"

#include "document/load_budget.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_constants.hpp"

namespace kavro_engine {

// Decides whether a generation must stop and whether its result counts, and builds the context it
// runs in. reportProgress asks isCancelled, which asks budgetExceeded, so a spent budget and a
// raised flag reach a generator by the same path. makeProceduralGenerationContext leaves the
// generation key, flag, callback and budget at their defaults, for the caller and the queue to
// fill.
bool ProceduralGenerationResult::succeeded() const
{
    if (cancelled) return false;
    if (!error.empty()) return false;
    return mesh.isDrawable();
}

bool ProceduralGenerationContext::isCancelled() const
{
    if (budgetExceeded()) return true;
    // The acquire load pairs with the release stores in the queue's cancel and shutdown. A context
    // without a flag is not cancelled.
    return cancelFlag && cancelFlag->load(std::memory_order_acquire);
}

bool ProceduralGenerationContext::budgetExceeded() const
{
    return budget && budget->exceeded();
}

bool ProceduralGenerationContext::reportProgress(const GenerationProgress& report) const
{
    if (isCancelled()) return false;
    if (!progress) return true;
    return progress(report);
}

std::string generationBudgetRefusal(uint64_t budgetBytes, const ProceduralAssetDefinition& definition,
                                    const ProceduralGenerationContext& context)
{
    const std::string& name = definition.displayName.empty() ? context.generationKey : definition.displayName;
    return std::string(kProceduralGenerationBudgetPrefix) + loadBudgetRefusal(budgetBytes, name);
}

ProceduralGenerationContext makeProceduralGenerationContext(const ProceduralAssetDefinition& definition,
                                                            const std::filesystem::path& projectDirectory,
                                                            std::string_view assetId)
{
    ProceduralGenerationContext context;
    context.projectDirectory = projectDirectory;
    context.cacheDirectory = projectDirectory / proceduralCacheRelativeFolder(assetId);
    context.temporaryDirectory = context.cacheDirectory / kProceduralTemporaryFolder;
    context.final = definition.quality == kProceduralQualityFinal;
    context.seed = definition.seed;
    const std::filesystem::path assetsFolder = projectAssetsFolder(projectDirectory);
    // The folder is captured by value because the resolver stays in the context and runs after
    // this call has returned.
    context.resolveDependency = [assetsFolder](std::string_view dependencyId) {
        // Checked before the join: operator/ would drop assetsFolder altogether for an absolute
        // id.
        if (!isPlainFileName(dependencyId)) return std::filesystem::path();
        return assetsFolder / dependencyId;
    };
    return context;
}

std::optional<ProceduralGenerationResult> validationFailure(const std::vector<std::string>& errors)
{
    if (errors.empty()) return std::nullopt;
    ProceduralGenerationResult result;
    // Later messages are dropped: {"no height", "no width"} gives "no height".
    result.error = errors.front();
    return result;
}

} // namespace kavro_engine
