// Pack building. Inputs are listed first and read one at a time while writing, so at most one
// input file and its compressed copy are held in memory.

#include "app/pack_builder.hpp"

#include "app/app_constants.hpp"
#include "app/project_paths.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/json_depth.hpp"

#include <nlohmann/json.hpp>
#include <snappy.h>

#include <fstream>
#include <system_error>

namespace kavro_engine {

namespace {

// Builder messages.
constexpr std::string_view kPackProjectMissingError = "Project file does not exist: ";
constexpr std::string_view kPackWrongInputNameError = "KavroPack input must be named project.kavro.json";
constexpr std::string_view kPackUnsafeInputError = "Unsafe package input path: ";
constexpr std::string_view kPackManifestOpenError = "Cannot open project manifest for KavroPack: ";
constexpr std::string_view kPackManifestParseError = "Cannot parse project manifest for KavroPack: ";
constexpr std::string_view kPackMissingMeshCacheError = "Referenced procedural asset has no baked mesh cache: ";
constexpr std::string_view kPackMissingMeshCacheHint = ". Run --bake before --pack.";
constexpr std::string_view kPackOutputFolderError = "Cannot create package output directory: ";
constexpr std::string_view kPackCreateError = "Cannot create package: ";
constexpr std::string_view kPackHeaderWriteError = "Cannot write package header";
constexpr std::string_view kPackInputOpenError = "Cannot open package input: ";
constexpr std::string_view kPackInputSizeError = "Cannot determine package input size: ";
constexpr std::string_view kPackInputReadError = "Cannot read package input: ";
constexpr std::string_view kPackPathTooLongError = "Package path is too long: ";
constexpr std::string_view kPackEntryHeaderWriteError = "Cannot write package entry header: ";
constexpr std::string_view kPackEntryWriteError = "Cannot write package entry: ";
constexpr std::string_view kPackFinalizeError = "Cannot finalize package: ";

// The "cache" member's "meshPath", else "cachePath", of a procedural definition; empty when the
// definition is missing or unreadable.
std::filesystem::path meshPathFromDefinition(const std::filesystem::path& definitionFile)
{
    try {
        if (!std::filesystem::is_regular_file(definitionFile)) return {};
        std::ifstream in(definitionFile, std::ios::binary);
        const nlohmann::json definition = parseJsonStream(in);
        const nlohmann::json& cache = definition.at("cache");
        if (cache.contains("meshPath")) return std::filesystem::path(cache.at("meshPath").get<std::string>());
        if (cache.contains("cachePath")) return std::filesystem::path(cache.at("cachePath").get<std::string>());
    } catch (const std::exception&) {
    }
    return {};
}

void addAssetFolderInputs(const std::filesystem::path& projectFolder, PackInputList& inputs, PackBuildResult& result)
{
    const std::filesystem::path assets = projectAssetsFolder(projectFolder);
    if (!std::filesystem::exists(assets)) return;
    // Default options: links to folders are not followed; a link to a file is reported by its target.
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(assets)) {
        if (!entry.is_regular_file()) continue;
        addPackInput(projectFolder, entry.path(), inputs, result);
        if (!result.error.empty()) return;
    }
}

bool writeEntry(std::ofstream& out, const PackEntry& input, PackBuildResult& result)
{
    std::string bytes;
    if (!readPackInputFile(input.sourcePath, bytes, result.error)) return false;
    result.uncompressedBytes += bytes.size();
    std::string compressed;
    snappy::Compress(bytes.data(), bytes.size(), &compressed);
    if (input.packPath.size() > kPackMaxPathLength) {
        result.error = std::string(kPackPathTooLongError) + input.packPath;
        return false;
    }
    if (!writeU32(out, static_cast<std::uint32_t>(input.packPath.size())) || !writeU64(out, bytes.size()) ||
        !writeU64(out, compressed.size())) {
        result.error = std::string(kPackEntryHeaderWriteError) + input.packPath;
        return false;
    }
    out.write(input.packPath.data(), static_cast<std::streamsize>(input.packPath.size()));
    out.write(compressed.data(), static_cast<std::streamsize>(compressed.size()));
    if (!out.good()) {
        result.error = std::string(kPackEntryWriteError) + input.packPath;
        return false;
    }
    result.packedBytes += compressed.size();
    return true;
}

} // namespace

void addPackInput(const std::filesystem::path& projectFolder, const std::filesystem::path& file, PackInputList& inputs,
                  PackBuildResult& result)
{
    const std::filesystem::path relative = file.lexically_relative(projectFolder);
    if (!isSafeRelativePath(relative) || !isProjectSourceInside(projectFolder, file)) {
        result.error = std::string(kPackUnsafeInputError) + file.string();
        return;
    }
    std::string packPath = relative.lexically_normal().generic_string();
    if (!inputs.packPaths.insert(packPath).second) return;
    inputs.entries.push_back({std::move(packPath), file});
}

void collectReferencedAssetIds(const nlohmann::json& value, std::unordered_set<std::string>& ids)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const bool named = key == "assetId" || key.ends_with("AssetId");
            if (named && member.is_string() && !member.get_ref<const std::string&>().empty())
                ids.insert(member.get<std::string>());
            collectReferencedAssetIds(member, ids);
        }
        return;
    }
    if (value.is_array()) {
        for (const nlohmann::json& element : value)
            collectReferencedAssetIds(element, ids);
    }
}

bool loadPackManifest(const std::filesystem::path& projectFile, nlohmann::json& manifest, PackBuildResult& result)
{
    std::ifstream in(projectFile, std::ios::binary);
    if (!in) {
        result.error = std::string(kPackManifestOpenError) + projectFile.string();
        return false;
    }
    try {
        manifest = parseJsonStream(in);
    } catch (const std::exception& error) {
        result.error = std::string(kPackManifestParseError) + projectFile.string() + "\n" + error.what();
        return false;
    }
    return true;
}

void collectPackCacheInputs(const std::filesystem::path& projectFolder, const std::filesystem::path& projectFile,
                            PackInputList& inputs, PackBuildResult& result)
{
    const std::filesystem::path cache = projectCacheFolder(projectFolder);
    if (!std::filesystem::exists(cache)) return;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(cache)) {
        if (!entry.is_regular_file()) continue;
        addPackInput(projectFolder, entry.path(), inputs, result);
        if (!result.error.empty()) return;
    }

    nlohmann::json manifest;
    if (!loadPackManifest(projectFile, manifest, result)) return;
    std::unordered_set<std::string> referenced;
    collectReferencedAssetIds(manifest, referenced);
    if (!manifest.is_object() || !manifest.contains("assets") || !manifest.at("assets").is_array()) return;

    for (const nlohmann::json& asset : manifest.at("assets")) {
        if (!asset.is_object() || !asset.contains("type") || asset.at("type").get<std::string>() != "procedural")
            continue;
        if (!asset.contains("id")) continue;
        const std::string id = asset.at("id").get<std::string>();
        if (id.empty() || !referenced.contains(id)) continue;

        const std::string source = asset.contains("source") ? asset.at("source").get<std::string>() : std::string();
        std::filesystem::path meshPath = meshPathFromDefinition(projectFolder / source);
        if (meshPath.empty()) meshPath = proceduralMeshCacheRelativePath(id);
        const std::filesystem::path meshFile = projectFolder / meshPath;
        if (!std::filesystem::is_regular_file(meshFile)) {
            const std::string name = asset.contains("name") ? asset.at("name").get<std::string>() : id;
            result.error = std::string(kPackMissingMeshCacheError) + name + std::string(kPackMissingMeshCacheHint);
            return;
        }
        addPackInput(projectFolder, meshFile, inputs, result);
        if (!result.error.empty()) return;
    }
}

bool readPackInputFile(const std::filesystem::path& file, std::string& bytes, std::string& error)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        error = std::string(kPackInputOpenError) + file.string();
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0) {
        error = std::string(kPackInputSizeError) + file.string();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0) in.read(bytes.data(), size);
    if (!in.good()) {
        error = std::string(kPackInputReadError) + file.string();
        return false;
    }
    return true;
}

PackBuildResult buildPack(const std::filesystem::path& projectFile, const std::filesystem::path& outputFile)
{
    PackBuildResult result;
    const std::filesystem::path projectFolder = projectRootOf(projectFile);
    if (!std::filesystem::exists(projectFile)) {
        result.error = std::string(kPackProjectMissingError) + projectFile.string();
        return result;
    }
    if (projectFile.filename() != kProjectFileName) {
        result.error = std::string(kPackWrongInputNameError);
        return result;
    }

    // The project file joined to its folder, so that its relative path is computed like the others'.
    const std::filesystem::path projectInFolder = projectFolder / projectFile.filename();
    PackInputList inputs;
    addPackInput(projectFolder, projectInFolder, inputs, result);
    if (!result.error.empty()) return result;
    addAssetFolderInputs(projectFolder, inputs, result);
    if (!result.error.empty()) return result;
    collectPackCacheInputs(projectFolder, projectInFolder, inputs, result);
    if (!result.error.empty()) return result;

    if (outputFile.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(outputFile.parent_path(), error);
        if (error) {
            result.error = std::string(kPackOutputFolderError) + error.message();
            return result;
        }
    }
    std::ofstream out(outputFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        result.error = std::string(kPackCreateError) + outputFile.string();
        return result;
    }
    out.write(kPackMagic, sizeof(kPackMagic));
    if (!writeU32(out, kPackVersion) || !writeU32(out, static_cast<std::uint32_t>(inputs.entries.size()))) {
        result.error = std::string(kPackHeaderWriteError);
        return result;
    }
    for (const PackEntry& input : inputs.entries) {
        if (!writeEntry(out, input, result)) return result;
    }
    out.flush();
    if (!out.good()) {
        result.error = std::string(kPackFinalizeError) + outputFile.string();
        return result;
    }
    result.fileCount = static_cast<std::uint32_t>(inputs.entries.size());
    result.ok = true;
    return result;
}

} // namespace kavro_engine
