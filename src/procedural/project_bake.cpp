#include "procedural/project_bake.hpp"

#include "document/path_inside_folder.hpp"
#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/definition_listed_files.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_generator_registry.hpp"
#include "procedural/procedural_job_queue.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "procedural/text_generator.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kavro_engine {

namespace {

constexpr std::string_view kBakeAssetLinePrefix = "Bake ";
constexpr std::string_view kBakeAssetLineSuffix = " ...";
constexpr std::string_view kBakeErrorPrefix = "  ERROR: ";
constexpr std::string_view kBakeNoGeneratorPrefix = "  ERROR: no generator registered for ";
constexpr std::string_view kBakeCancelledLine = "  CANCELLED";
constexpr std::string_view kBakeReadyPrefix = "  READY: ";
constexpr std::string_view kBakeValidateLine = "Validate package ...";
constexpr std::string_view kBakeMissingPrefix = "  ERROR: missing ";
constexpr std::string_view kBakeMissingAssetSource = "asset source";
constexpr std::string_view kBakeUnreadableAssetSource = "Cannot read asset source for ";
constexpr std::string_view kBakeMissingProceduralCache = "procedural cache";
constexpr std::string_view kBakeCannotValidatePrefix = "  ERROR: cannot validate ";
constexpr std::string_view kBakeSummaryPrefix = "Bake summary: generated=";
constexpr int kBakePollMilliseconds = 10;

// Every line of the log ends with std::endl: a bake's log usually goes to a pipe or a file, and a bake
// that is killed keeps every line it printed.
void printProgress(std::ostream& log, const GenerationProgress& progress)
{
    const float percent = progress.fraction * 100.0f;
    log << "  " << static_cast<long long>(percent) << "% " << progress.stage;
    if (!progress.detail.empty()) log << ": " << progress.detail;
    log << std::endl;
}

ProceduralGenerationResult waitForJob(ProceduralJobQueue& queue, const std::string& jobId)
{
    while (true) {
        for (ProceduralJobResult& completed : queue.takeCompleted()) {
            if (completed.jobId == jobId) return std::move(completed.result);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kBakePollMilliseconds));
    }
}

// `listed` holds the files the project and its definitions list, which the writers' tidy of leftover
// temporary files must leave.
void bakeAsset(const AssetRecord& asset, const Project& project, const std::filesystem::path& projectFile,
               const ProceduralGeneratorRegistry& registry, ProceduralJobQueue& queue, std::ostream& log,
               const std::vector<std::filesystem::path>& listed, ProceduralBakeReport& report)
{
    const std::filesystem::path projectFolder = projectFile.parent_path();
    // A definition is read wherever its source names it, absolute or relative to the project folder,
    // unless the project's rule refuses it (as the pack would): then the asset fails by its name.
    const std::filesystem::path definitionFile = resolveProjectRelativePath(projectFolder, asset.source);
    ProceduralAssetDefinition definition =
        ProceduralAssetSerializer::load(definitionFile, ProjectFolder(projectFolder));
    // A definition outside the project is not among `listed`: what it names is kept all the same.
    std::vector<std::filesystem::path> keep = listed;
    for (std::filesystem::path& file : definitionListedFiles(definition, definitionFile, projectFolder, asset.id))
        keep.push_back(std::move(file));
    const std::shared_ptr<ProceduralGenerator> generator = registry.find(definition.generatorId);
    if (!generator) {
        log << kBakeNoGeneratorPrefix << definition.generatorId << std::endl;
        ++report.failed;
        return;
    }
    const ProceduralGeneratorDescriptor descriptor = generator->descriptor();
    if (descriptor.version != definition.generatorVersion) {
        definition.generatorVersion = descriptor.version;
        definition.cache.generationKey.clear();
        // It is written back only inside the project: one elsewhere is refused (the caller logs why).
        ProceduralAssetSerializer::save(definition, requireProjectSourceInside(projectFolder, asset.source), keep);
    }
    // Refused before generating: the cache may replace only a mesh cache, never a file of the project.
    const std::filesystem::path meshFile = projectMeshCacheWriteFile(definition, project, projectFile, asset.id);

    ProceduralGenerationContext context = makeProceduralGenerationContext(definition, projectFolder, asset.id);
    if (!isPathInsideFolder(context.cacheDirectory, projectFolder)) {
        throw std::runtime_error(std::string(kMeshCacheOutsideProjectError) + context.cacheDirectory.string());
    }
    context.generationKey = definition.cache.generationKey;
    context.progress = [&log](const GenerationProgress& progress) {
        printProgress(log, progress);
        return true;
    };
    const std::string jobId = queue.submit(generator, definition, std::move(context));
    const ProceduralGenerationResult result = waitForJob(queue, jobId);

    if (result.cancelled) {
        log << kBakeCancelledLine << std::endl;
        ++report.failed;
    } else if (result.succeeded()) {
        ProceduralAssetSerializer::saveMeshCache(result, meshFile, projectFolder, keep);
        log << kBakeReadyPrefix << meshFile.string() << std::endl;
        ++report.generated;
    } else {
        log << kBakeErrorPrefix << result.error << std::endl;
        ++report.failed;
    }
}

void validateAsset(const AssetRecord& asset, const std::filesystem::path& projectFolder, std::ostream& log,
                   ProceduralBakeReport& report)
{
    const std::filesystem::path source = resolveProjectRelativePath(projectFolder, asset.source);
    // A source the file system refuses to look at (a name too long, a link loop, no permission) fails
    // with its reason; the containment check below could only call it outside.
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(source, statusError);
    if (statusError && status.type() != std::filesystem::file_type::not_found) {
        log << kBakeErrorPrefix << kBakeUnreadableAssetSource << asset.name << ": " << source.string() << ": "
            << statusError.message() << std::endl;
        ++report.failed;
        return;
    }
    // A folder, FIFO or device is no source the pack can carry: it counts as missing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error) || error) {
        log << kBakeMissingPrefix << kBakeMissingAssetSource << " for " << asset.name << ": " << source.string()
            << std::endl;
        ++report.missing;
        return;
    }
    // Nor is one the project's rule refuses (it leads out of the project through a link): the pack
    // refuses it, and nothing reads it.
    if (std::string refusal = projectFileReadRefusal(source, projectFolder); !refusal.empty()) {
        log << kBakeMissingPrefix << kBakeMissingAssetSource << " for " << asset.name << ": " << refusal << std::endl;
        ++report.missing;
        return;
    }
    if (asset.type != AssetKind::Procedural) return;
    try {
        const ProceduralAssetDefinition definition =
            ProceduralAssetSerializer::load(source, ProjectFolder(projectFolder));
        const std::filesystem::path meshFile = projectMeshCacheFile(definition, projectFolder, asset.id);
        if (!std::filesystem::exists(meshFile, error) || error) {
            log << kBakeMissingPrefix << kBakeMissingProceduralCache << " for " << asset.name << ": "
                << meshFile.string() << std::endl;
            ++report.missing;
        }
    } catch (const std::exception& exception) {
        log << kBakeCannotValidatePrefix << asset.name << ": " << exception.what() << std::endl;
        ++report.failed;
    }
}

} // namespace

std::filesystem::path resolveProjectRelativePath(const std::filesystem::path& base, const std::filesystem::path& p)
{
    if (p.is_absolute()) return p;
    return (base / p).lexically_normal();
}

ProceduralBakeReport bakeProceduralProject(const Project& project, const std::filesystem::path& projectFile,
                                           std::ostream& log)
{
    ProceduralGeneratorRegistry registry;
    registry.registerGenerator(std::make_shared<ArbaroTreeGenerator>());
    registry.registerGenerator(std::make_shared<TextGenerator>());
    ProceduralJobQueue queue;
    const std::filesystem::path projectFolder = projectFile.parent_path();
    const std::vector<std::filesystem::path> listed = projectAndDefinitionListedFiles(project.assets, projectFolder);

    ProceduralBakeReport report;
    for (const AssetRecord& asset : project.assets) {
        if (asset.type != AssetKind::Procedural) {
            ++report.skipped;
            continue;
        }
        log << kBakeAssetLinePrefix << asset.name << kBakeAssetLineSuffix << std::endl;
        try {
            bakeAsset(asset, project, projectFile, registry, queue, log, listed, report);
        } catch (const std::exception& exception) {
            log << kBakeErrorPrefix << exception.what() << std::endl;
            ++report.failed;
        }
    }

    log << kBakeValidateLine << std::endl;
    for (const AssetRecord& asset : project.assets) {
        if (asset.enabled) validateAsset(asset, projectFolder, log, report);
    }
    log << kBakeSummaryPrefix << report.generated << ", skipped=" << report.skipped << ", failed=" << report.failed
        << ", missing=" << report.missing << std::endl;
    return report;
}

} // namespace kavro_engine
