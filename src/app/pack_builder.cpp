// Pack building. Inputs are listed first and read one at a time while writing, so at most one
// input file and its compressed copy are held in memory.

#include "app/pack_builder.hpp"

#include "app/app_constants.hpp"
#include "app/project_paths.hpp"
#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/path_inside_folder.hpp"
#include "document/json_depth.hpp"
#include "document/project_layout.hpp"

#include <nlohmann/json.hpp>
#include <snappy.h>

#include <sstream>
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
constexpr std::string_view kPackInputReadError = "Cannot read package input: ";
constexpr std::string_view kPackPathTooLongError = "Package path is too long: ";
constexpr std::string_view kPackEntryHeaderWriteError = "Cannot write package entry header: ";
constexpr std::string_view kPackFinalizeError = "Cannot finalize package: ";
constexpr std::string_view kPackOverwritesInputPrefix = "The pack would overwrite ";
constexpr std::string_view kPackOverwritesInputSuffix = ", which the project uses";
constexpr std::string_view kPackOutputNotRegularError = "The pack output is not a regular file: ";

// One input is read whole into memory, with its compressed copy beside it.
constexpr std::uintmax_t kPackInputMaxBytes = 4096 * kMebibyte;

// Carries a message out of the pack writer's producer; the temporary file is removed on the way.
struct PackWriteFailure {
    std::string message;
};

// The "cache" member's "meshPath", else "cachePath", of a procedural definition; empty when the
// definition is missing or unreadable.
std::filesystem::path meshPathFromDefinition(const std::filesystem::path& definitionFile)
{
    try {
        const BoundedFileRead read = readBoundedFile(definitionFile, kDefinitionFileMaxBytes);
        if (read.status != FileReadStatus::Ok) return {};
        const nlohmann::json definition = parseJsonText(read.bytes);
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

void writeEntry(const std::function<void(std::string_view)>& write, const PackEntry& input, PackBuildResult& result)
{
    std::string bytes;
    std::string error;
    if (!readPackInputFile(input.sourcePath, bytes, error)) throw PackWriteFailure{error};
    result.uncompressedBytes += bytes.size();
    std::string compressed;
    snappy::Compress(bytes.data(), bytes.size(), &compressed);
    if (input.packPath.size() > kPackMaxPathLength)
        throw PackWriteFailure{std::string(kPackPathTooLongError) + input.packPath};
    std::ostringstream header;
    if (!writeU32(header, static_cast<std::uint32_t>(input.packPath.size())) || !writeU64(header, bytes.size()) ||
        !writeU64(header, compressed.size()))
        throw PackWriteFailure{std::string(kPackEntryHeaderWriteError) + input.packPath};
    write(header.view());
    write(input.packPath);
    write(compressed);
    result.packedBytes += compressed.size();
}

// True when both paths name the same existing file system entry.
bool sameEntry(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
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
    const BoundedFileRead read = readBoundedFile(projectFile, kProjectFileMaxBytes);
    if (read.status != FileReadStatus::Ok) {
        result.error = read.error.empty() ? std::string(kPackManifestOpenError) + projectFile.string() : read.error;
        return false;
    }
    try {
        manifest = parseJsonText(read.bytes);
    } catch (const std::exception& error) {
        result.error = std::string(kPackManifestParseError) + projectFile.string() + "\n" + error.what();
        return false;
    }
    return true;
}

void collectPackCacheInputs(const std::filesystem::path& projectFolder, const std::filesystem::path& projectFile,
                            PackInputList& inputs, PackBuildResult& result,
                            std::vector<std::filesystem::path>* definitionFiles)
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
        if (definitionFiles && !source.empty()) definitionFiles->push_back(projectFolder / source);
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
    BoundedFileRead read = readBoundedFile(file, kPackInputMaxBytes);
    if (read.status == FileReadStatus::Ok) {
        bytes = std::move(read.bytes);
        return true;
    }
    if (!read.error.empty())
        error = std::move(read.error);
    else if (read.status == FileReadStatus::Missing)
        error = std::string(kPackInputOpenError) + file.string();
    else
        error = std::string(kPackInputReadError) + file.string();
    return false;
}

bool checkPackOutput(const std::filesystem::path& outputFile, const std::vector<std::filesystem::path>& readFiles,
                     PackBuildResult& result)
{
    const auto refuse = [&result](const std::filesystem::path& path) {
        result.error =
            std::string(kPackOverwritesInputPrefix) + path.string() + std::string(kPackOverwritesInputSuffix);
        result.outputRefused = true;
        return false;
    };
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(outputFile, error);
    if (status.type() == std::filesystem::file_type::directory) return refuse(outputFile);
    // Renaming over a device or FIFO would replace the node itself.
    if (std::filesystem::exists(status) && status.type() != std::filesystem::file_type::regular) {
        result.error = std::string(kPackOutputNotRegularError) + outputFile.string();
        result.outputRefused = true;
        return false;
    }
    // The temporary file beside the output is written too, so it may not be an input either.
    const std::filesystem::path temporary = temporaryPathFor(outputFile);
    for (const std::filesystem::path& file : readFiles) {
        if (sameEntry(outputFile, file)) return refuse(outputFile);
        if (sameEntry(temporary, file)) return refuse(temporary);
    }
    return true;
}

void writePackFile(const std::filesystem::path& outputFile, const PackInputList& inputs, PackBuildResult& result)
{
    AtomicWriteMessages messages;
    messages.openError = kPackCreateError;
    messages.writeError = kPackFinalizeError;
    messages.nameTarget = true;
    try {
        streamFileAtomically(
            outputFile,
            [&inputs, &result](const std::function<void(std::string_view)>& write) {
                std::ostringstream header;
                header.write(kPackMagic, sizeof(kPackMagic));
                if (!writeU32(header, kPackVersion) ||
                    !writeU32(header, static_cast<std::uint32_t>(inputs.entries.size())))
                    throw PackWriteFailure{std::string(kPackHeaderWriteError)};
                write(header.view());
                for (const PackEntry& input : inputs.entries)
                    writeEntry(write, input, result);
            },
            messages);
    } catch (const PackWriteFailure& failure) {
        result.error = failure.message;
        return;
    } catch (const std::exception& failure) {
        result.error = failure.what();
        return;
    }
    result.fileCount = static_cast<std::uint32_t>(inputs.entries.size());
    result.ok = true;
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
    std::vector<std::filesystem::path> definitionFiles;
    collectPackCacheInputs(projectFolder, projectInFolder, inputs, result, &definitionFiles);
    if (!result.error.empty()) return result;

    std::vector<std::filesystem::path> readFiles;
    for (const PackEntry& input : inputs.entries)
        readFiles.push_back(input.sourcePath);
    readFiles.insert(readFiles.end(), definitionFiles.begin(), definitionFiles.end());
    if (!checkPackOutput(outputFile, readFiles, result)) return result;

    if (outputFile.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(outputFile.parent_path(), error);
        if (error) {
            result.error = std::string(kPackOutputFolderError) + error.message();
            return result;
        }
    }
    writePackFile(outputFile, inputs, result);
    return result;
}

} // namespace kavro_engine
