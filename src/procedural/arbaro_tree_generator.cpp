// ArbaroTreeGenerator: validation, the four progress stages, the process-wide lock and the order of
// growth, stem pass, leaf pass, preview mesh and semantic groups.

#include "procedural/arbaro_tree_generator.hpp"

#include "document/load_budget.hpp"
#include "mesh/mesh_constants.hpp"
#include "procedural/arbaro_growth.hpp"
#include "procedural/arbaro_mesh.hpp"
#include "procedural/arbaro_parameters.hpp"
#include "procedural/arbaro_size_estimate.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_constants.hpp"

#include <mutex>
#include <optional>

namespace kavro_engine {
namespace {

constexpr std::string_view kTreeGeneratorDisplayName = "Tree";
constexpr std::string_view kTreeGeneratorCategory = "Procedural";
constexpr uint32_t kTreeGeneratorVersion = 11;
constexpr std::string_view kTreeGeneratorIdError = "Tree generatorId must be 'tree'";
constexpr std::string_view kTreeParametersObjectError = "Tree parameters must be a JSON object";
// The limits are spelled out in these texts, so they must be changed together with the limits the
// growth applies.
constexpr std::string_view kTreeStemLimitError = "Tree exceeds the limit of 100000 stems";
constexpr std::string_view kTreeSplitNestingError = "Tree exceeds the limit of 1000 nested splits";
// Progress stages.
constexpr std::string_view kTreeStagePreparing = "Preparing Arbaro parameters";
constexpr std::string_view kTreeStageBranches = "Building branch geometry";
constexpr std::string_view kTreeStageLeaves = "Building leaves";
constexpr std::string_view kTreeStageComplete = "Tree generation complete";
constexpr float kTreeFractionPreparing = 0.0f;
constexpr float kTreeFractionBranches = 0.35f;
constexpr float kTreeFractionLeaves = 0.72f;
constexpr float kTreeFractionComplete = 1.0f;
constexpr std::string_view kTreeDetailBranches = " branches, ";
constexpr std::string_view kTreeDetailLeaves = " foliage cards, depth ";

// Tree jobs of the editor's queue and of a bake never grow or mesh at the same time.
std::mutex& treeGenerationMutex()
{
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive at once.
    static std::mutex mutex;
    return mutex;
}

GenerationProgress treeProgress(float fraction, std::string_view stage, std::string detail = {})
{
    GenerationProgress progress;
    progress.fraction = fraction;
    progress.indeterminate = false;
    progress.stage = std::string(stage);
    progress.detail = std::move(detail);
    return progress;
}

ProceduralGenerationResult cancelledResult()
{
    ProceduralGenerationResult result;
    result.cancelled = true;
    return result;
}

// Gives an empty text for every stop value but the two limits, and generate reads empty as leave
// to go on. A new stop reason that should fail the run needs its own case here.
std::string growthStopError(ArbaroGrowthStop stop)
{
    switch (stop) {
    case ArbaroGrowthStop::TooManyStems: return std::string(kTreeStemLimitError);
    case ArbaroGrowthStop::SplitsTooDeep: return std::string(kTreeSplitNestingError);
    default: return {};
    }
}

// For 120 stems, 800 leaves and depth 3 this gives "120 branches, 800 foliage cards, depth 3".
std::string completionDetail(std::size_t stems, int32_t leaves, int32_t depth)
{
    return std::to_string(stems) + std::string(kTreeDetailBranches) + std::to_string(leaves) +
           std::string(kTreeDetailLeaves) + std::to_string(depth);
}

} // namespace

ProceduralGeneratorDescriptor ArbaroTreeGenerator::descriptor() const
{
    ProceduralGeneratorDescriptor descriptor;
    descriptor.id = std::string(kTreeGeneratorId);
    descriptor.displayName = std::string(kTreeGeneratorDisplayName);
    descriptor.category = std::string(kTreeGeneratorCategory);
    descriptor.version = kTreeGeneratorVersion;
    return descriptor;
}

// Both checks run, so a definition wrong in both ways gets both messages. An empty list means
// valid.
std::vector<std::string> ArbaroTreeGenerator::validate(const ProceduralAssetDefinition& definition) const
{
    std::vector<std::string> errors;
    if (definition.generatorId != kTreeGeneratorId) errors.emplace_back(kTreeGeneratorIdError);
    if (!definition.parameters.is_object()) errors.emplace_back(kTreeParametersObjectError);
    return errors;
}

// Runs from cheap to costly: validation, size estimate and budgets first, then growth and meshing
// under the lock. Refusals come back as a result with its error set, cancellation as a fresh
// result with only the cancelled flag, so no half-built mesh leaves this function.
ProceduralGenerationResult ArbaroTreeGenerator::generate(const ProceduralAssetDefinition& definition,
                                                         ProceduralGenerationContext& context) const
{
    if (auto failure = validationFailure(validate(definition))) return std::move(*failure);
    ProceduralGenerationResult result;
    if (!context.reportProgress(treeProgress(kTreeFractionPreparing, kTreeStagePreparing))) return cancelledResult();

    const ArbaroTreeParameters parameters = parseArbaroParameters(definition.parameters);
    // The estimate and both refusals come before the lock, so an oversized tree is turned down
    // without waiting for another one to finish.
    const ArbaroSizeEstimate estimate = estimateArbaroTreeSize(parameters);
    if (std::optional<std::string> tooLarge = arbaroSizeBudgetError(estimate)) {
        result.error = std::move(*tooLarge);
        return result;
    }
    // A tree whose estimate already passes the job's load budget is refused before it is grown, as the
    // queue would refuse it part way; the estimate is never far below the grown tree.
    if (context.budget && estimate.vertices * static_cast<double>(kLoadBytesPerBudgetVertex) >
                              static_cast<double>(context.budget->budgetBytes())) {
        result.error = generationBudgetRefusal(context.budget->budgetBytes(), definition, context);
        return result;
    }
    // Filled by the stem pass, then read for the depth, the semantic groups and the final stem
    // count.
    std::vector<TreeStemRecord> stems;
    stems.reserve(kTreeStemTableCapacity);
    // Holds the context by reference and is also stored in the tree, so neither may outlive this
    // call.
    const TreeCancelCheck cancelled = [&context] { return context.isCancelled(); };

    // Held until the function returns, progress reports included. The mutex is not recursive, so a
    // progress callback must not start another tree generation on this thread.
    const std::lock_guard<std::mutex> lock(treeGenerationMutex());
    ArbaroTree tree;
    // The growth takes a 32-bit seed, so seeds that agree in their low 32 bits grow the same tree
    // from the same parameters.
    tree.params = prepareArbaroParams(parameters, static_cast<uint32_t>(context.seed));
    tree.cancelRequested = cancelled;
    growArbaroTree(tree);
    // Checked before any meshing, so a tree stopped at a limit is never delivered in part. With
    // any other stop value the run goes on to the next report, which can still cancel it.
    if (const std::string error = growthStopError(tree.stop); !error.empty()) {
        result.error = error;
        return result;
    }
    if (!context.reportProgress(treeProgress(kTreeFractionBranches, kTreeStageBranches))) return cancelledResult();

    TreePolygonMesh polygons;
    if (!emitTreeStems(tree, polygons, stems, cancelled)) return cancelledResult();
    // The depth is used only in the closing progress text, and needs the stem records written just
    // above.
    const int32_t depth = computeTreeDepth(stems);
    if (!context.reportProgress(treeProgress(kTreeFractionLeaves, kTreeStageLeaves))) return cancelledResult();

    // Leaves go into the same polygon mesh as the stems, so the preview mesh can be built only
    // after both passes.
    if (!emitTreeLeaves(tree, polygons, cancelled)) return cancelledResult();
    if (!buildTreePreviewMesh(polygons, result.mesh, cancelled)) return cancelledResult();
    // Needs the finished preview mesh as well as the stem records, hence its place at the end.
    result.semanticGroups = buildTreeSemanticGroups(result.mesh, stems);

    // The return value is ignored on purpose: the result is complete, and a cancel arriving now
    // does not discard it.
    context.reportProgress(treeProgress(kTreeFractionComplete, kTreeStageComplete,
                                        completionDetail(stems.size(), polygons.leafCount, depth)));
    return result;
}

} // namespace kavro_engine
