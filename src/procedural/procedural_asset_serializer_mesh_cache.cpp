// ProceduralAssetSerializer's ".kavro-mesh" files. The reader never throws: every failure ends in the
// result's error, and whatever was read before it stays in the result.

#include "procedural/procedural_asset_serializer.hpp"

#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/load_budget.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_file_read.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "procedural/procedural_mesh_cache_reader.hpp"
#include "mesh/mesh_constants.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kavro_engine {

// The project door opens the loaders' budget.
static_assert(kProjectFileLoadBudget == kLoadMemoryBudget);

namespace {

constexpr std::string_view kProceduralMeshCacheFormatError = "Unsupported procedural mesh cache format: ";
constexpr std::string_view kProceduralMeshCacheNoGeometryError = "Procedural mesh cache contains no drawable geometry";
constexpr std::string_view kProceduralMeshCacheInvalidError = "Procedural mesh cache is invalid: ";
constexpr std::string_view kProceduralMeshCacheInvalidSeparator = " | ";
constexpr std::string_view kProceduralMeshCacheUnsuccessfulError = "Cannot cache an unsuccessful procedural result";
constexpr std::string_view kProceduralMeshTemporaryOpenError = "Procedural mesh temporary file cannot be opened: ";
constexpr std::string_view kProceduralMeshTemporaryWriteError = "Procedural mesh temporary file cannot be written: ";
constexpr std::string_view kProceduralMeshCacheTooLargeError = "Procedural mesh cache would not load: ";

// Reads the opened file into `result`, every failure of the reader into its error.
void readMeshCacheStream(std::istream& in, const std::filesystem::path& path, ProceduralGenerationResult& result)
{
    try {
        // Read as a stream straight into the mesh: the file is never held whole, nor parsed into a tree.
        const MeshCacheRead read = readMeshCacheDocument(*in.rdbuf(), kProceduralMeshCacheMaxBytes, result);
        switch (read.status) {
        case MeshCacheReadStatus::Ok:
            if (!result.mesh.isDrawable()) result.error = std::string(kProceduralMeshCacheNoGeometryError);
            break;
        case MeshCacheReadStatus::UnsupportedFormat:
            result.error = withPath(kProceduralMeshCacheFormatError, path);
            break;
        case MeshCacheReadStatus::TooLarge:
            result.error = boundedFileRefusal(path, FileReadStatus::TooLarge, kProceduralMeshCacheMaxBytes);
            break;
        case MeshCacheReadStatus::Invalid:
            result.error = withPath(kProceduralMeshCacheInvalidError, path) +
                           std::string(kProceduralMeshCacheInvalidSeparator) + read.detail;
            break;
        }
    } catch (const LoadBudgetExceeded&) {
        throw;
    } catch (...) {
        // Building the message itself failed (out of memory): still no exception leaves the reader.
        result.error = std::string(kProceduralMeshCacheInvalidError);
    }
}

} // namespace

ProceduralGenerationResult ProceduralAssetSerializer::loadMeshCache(const std::filesystem::path& path,
                                                                    const ProjectFolder& project)
{
    ProceduralGenerationResult result;
    ProjectFileRead read{ProjectFileReadStatus::Unreadable, {}};
    bool failed = false;
    // A file the project's rule refuses, or whose reading passes the load budget, keeps nothing of
    // what was read.
    try {
        read = readProjectFileStream(path, project, {kProceduralMeshCacheMaxBytes},
                                     {kProceduralMeshCacheOpenError, kProceduralMeshCacheTooLargeError},
                                     [&](std::istream& in) { readMeshCacheStream(in, path, result); });
    } catch (...) {
        failed = true;
    }
    if (read.ok() && !failed) return result;
    result = ProceduralGenerationResult{};
    try {
        result.error = failed ? std::string(kProceduralMeshCacheInvalidError) : std::move(read.error);
    } catch (...) {
        // Out of memory outside the budget: the error stays empty and the result reads as no preview.
    }
    return result;
}

void ProceduralAssetSerializer::saveMeshCache(const ProceduralGenerationResult& result,
                                              const std::filesystem::path& path,
                                              const std::filesystem::path& insideFolder,
                                              const std::vector<std::filesystem::path>& keep)
{
    if (!result.succeeded()) throw std::runtime_error(std::string(kProceduralMeshCacheUnsuccessfulError));
    if (!insideFolder.empty()) requireWritePathInsideFolder(path, insideFolder);
    // A result with more vertices or records than the reader takes is refused before anything is
    // written, in the reader's words: the old cache stays.
    if (std::string refusal = meshCacheBudgetRefusal(result); !refusal.empty())
        throw std::runtime_error(std::string(kProceduralMeshCacheTooLargeError) + refusal);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Streamed into the temporary file: a dense mesh's text is never held whole. Text that is not
    // valid UTF-8, or more text than the reader takes, fails midway; the temporary file is then removed
    // and the old cache stays, so no cache is written that would not load.
    streamFileAtomically(path,
                         [&result, &path](const std::function<void(std::string_view)>& write) {
                             std::uint64_t written = 0;
                             JsonWriter writer([&](std::string_view text) {
                                 written += text.size();
                                 if (written > kProceduralMeshCacheMaxBytes)
                                     throw std::runtime_error(std::string(kProceduralMeshCacheTooLargeError) +
                                                              boundedFileRefusal(path, FileReadStatus::TooLarge,
                                                                                 kProceduralMeshCacheMaxBytes));
                                 write(text);
                             });
                             writeMeshCacheJson(writer, result);
                         },
                         {kProceduralMeshTemporaryOpenError, kProceduralMeshTemporaryWriteError, false, insideFolder,
                          kAtomicReplaceError, true, keep});
}

} // namespace kavro_engine
