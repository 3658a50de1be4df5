// ProceduralAssetSerializer's ".kavro-mesh" files. The reader never throws: every failure ends in the
// result's error, and whatever was read before it stays in the result.

#include "procedural/procedural_asset_serializer.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"

#include "document/atomic_file.hpp"
#include "document/path_inside_folder.hpp"
#include "document/json_rules.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "document/json_depth.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

constexpr std::string_view kProceduralMeshCacheFormatError = "Unsupported procedural mesh cache format: ";
constexpr std::string_view kProceduralMeshCacheNoGeometryError = "Procedural mesh cache contains no drawable geometry";
constexpr std::string_view kProceduralMeshCacheInvalidError = "Procedural mesh cache is invalid: ";
constexpr std::string_view kProceduralMeshCacheInvalidSeparator = " | ";
constexpr std::string_view kProceduralMeshCacheUnsuccessfulError = "Cannot cache an unsuccessful procedural result";
constexpr std::string_view kProceduralMeshTemporaryOpenError = "Procedural mesh temporary file cannot be opened: ";
constexpr std::string_view kProceduralMeshTemporaryWriteError = "Procedural mesh temporary file cannot be written: ";

} // namespace

using nlohmann::json;

ProceduralGenerationResult ProceduralAssetSerializer::loadMeshCache(const std::filesystem::path& path)
{
    ProceduralGenerationResult result;
    try {
        const BoundedFileRead read = readBoundedFile(path, kMeshFileMaxBytes);
        if (read.status != FileReadStatus::Ok) {
            result.error = read.error.empty() ? withPath(kProceduralMeshCacheOpenError, path) : read.error;
            return result;
        }
        try {
            const json document = parseJsonText(read.bytes);
            int32_t format = 0;
            readOptional(document, "format", format, 0);
            if (format != kProceduralMeshCacheFormat) {
                result.error = withPath(kProceduralMeshCacheFormatError, path);
                return result;
            }
            meshCacheFromJson(document, result);
            if (!result.mesh.isDrawable()) result.error = std::string(kProceduralMeshCacheNoGeometryError);
        } catch (const std::exception& error) {
            result.error = withPath(kProceduralMeshCacheInvalidError, path) +
                           std::string(kProceduralMeshCacheInvalidSeparator) + error.what();
        }
    } catch (...) {
        // Building the message itself failed (out of memory): still no exception leaves the reader.
        result.error = std::string(kProceduralMeshCacheInvalidError);
    }
    return result;
}

void ProceduralAssetSerializer::saveMeshCache(const ProceduralGenerationResult& result,
                                              const std::filesystem::path& path,
                                              const std::filesystem::path& insideFolder)
{
    if (!result.succeeded()) throw std::runtime_error(std::string(kProceduralMeshCacheUnsuccessfulError));
    if (!insideFolder.empty()) requireWritePathInsideFolder(path, insideFolder);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Streamed into the temporary file: a dense mesh's text is never held whole. Text that is not
    // valid UTF-8 fails midway; the temporary file is then removed and the old cache stays.
    streamFileAtomically(path,
                         [&result](const std::function<void(std::string_view)>& write) {
                             JsonWriter writer(write);
                             writeMeshCacheJson(writer, result);
                         },
                         {kProceduralMeshTemporaryOpenError, kProceduralMeshTemporaryWriteError, false, insideFolder});
}

} // namespace kavro_engine
