#include "assets/depth_sequence_manifest.hpp"
#include "document/bounded_file_read.hpp"
#include "document/load_budget.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_file_read.hpp"
#include "document/document_constants.hpp"

#include "assets/assets_constants.hpp"
#include "document/atomic_file.hpp"
#include "document/json_document.hpp"
#include "document/json_rules.hpp"
#include "document/text_utils.hpp"
#include "document/json_depth.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kavro_engine {

namespace {

// Manifest "sequence.kavrodepth.json".
constexpr std::string_view kDepthSequenceFormat = "kavro-depth-sequence";
constexpr int32_t kDepthSequenceVersion = 1;
constexpr float kDepthSequenceDefaultFps = 24.0f;
constexpr float kDepthSequenceMaxFps = 1000.0f;
constexpr std::string_view kDepthManifestFormatKey = "format";
constexpr std::string_view kDepthManifestVersionKey = "version";
constexpr std::string_view kDepthManifestNameKey = "name";
constexpr std::string_view kDepthManifestFpsKey = "fps";
constexpr std::string_view kDepthManifestFieldKey = "field";
constexpr std::string_view kDepthManifestContoursKey = "contours";
constexpr std::string_view kDepthManifestColorKey = "color";
constexpr std::string_view kDepthManifestNameSuffix = ".kavrodepth.json";
constexpr std::string_view kDepthFieldExtension = ".dpt";
constexpr std::string_view kMemberNotRelativeSuffix = " must be relative to the sequence bundle";
constexpr std::string_view kMemberEscapesSuffix = " escapes the sequence bundle";
constexpr std::string_view kCannotOpenManifestPrefix = "Cannot open depth sequence manifest: ";
constexpr std::string_view kManifestLoadBudgetPrefix = "Depth sequence manifest would not load: ";
constexpr std::string_view kUnsupportedFormatPrefix = "Unsupported depth sequence format: ";
constexpr std::string_view kUnsupportedVersionPrefix = "Unsupported depth sequence version: ";
constexpr std::string_view kFpsRangeError = "Depth sequence fps must be in the range (0, 1000]";
constexpr std::string_view kNoFieldFileError = "Depth sequence manifest has no field file";
constexpr std::string_view kCannotWriteManifestPrefix = "Cannot write depth sequence manifest: ";
constexpr std::string_view kCannotFinishManifestPrefix = "Cannot finish depth sequence manifest: ";
constexpr std::string_view kMissingContoursWarning =
    "Contour segment stream is not present; DCT echoes will be unavailable";
constexpr std::string_view kMissingColorWarning =
    "Color stream is not present; RGB foreground contribution will be unavailable";

[[noreturn]] void fail(std::string message)
{
    throw std::runtime_error(std::move(message));
}

void readMemberPath(const nlohmann::json& json, std::string_view key, std::filesystem::path& out)
{
    std::string text;
    readOptional(json, key, text, std::string());
    out = pathFromUtf8(text);
}

void validateManifest(const DepthSequenceManifest& manifest)
{
    if (manifest.format != kDepthSequenceFormat) fail(std::string(kUnsupportedFormatPrefix) + manifest.format);
    if (manifest.version != kDepthSequenceVersion)
        fail(std::string(kUnsupportedVersionPrefix) + std::to_string(manifest.version));
    // Written so that NaN is refused as well.
    if (!(manifest.fps > 0.0f && manifest.fps <= kDepthSequenceMaxFps)) fail(std::string(kFpsRangeError));
    if (manifest.field.empty()) fail(std::string(kNoFieldFileError));
    requireBundleRelativePath(manifest.field, kDepthManifestFieldKey);
    requireBundleRelativePath(manifest.contours, kDepthManifestContoursKey);
    requireBundleRelativePath(manifest.color, kDepthManifestColorKey);
}

} // namespace

void requireBundleRelativePath(const std::filesystem::path& path, std::string_view label)
{
    if (path.empty()) return;
    if (path.has_root_name() || path.has_root_directory())
        fail(std::string(label) + std::string(kMemberNotRelativeSuffix));
    for (const std::filesystem::path& element : path.lexically_normal()) {
        if (element == "..") fail(std::string(label) + std::string(kMemberEscapesSuffix));
    }
}

namespace {

DepthSequenceManifest readManifestFrom(
    const std::filesystem::path& manifestPath,
    const std::function<void(const ProjectFileReadWords& words, const std::function<void(std::string&&)>& parse)>& read)
{
    ParsedJsonTree tree;
    read({kCannotOpenManifestPrefix, kManifestLoadBudgetPrefix}, [&](std::string&& bytes) {
        const std::string text = std::move(bytes);
        requireJsonTreeWithin(text, kDefinitionJsonTreeMaxBytes, kManifestLoadBudgetPrefix, manifestPath);
        parseJsonTextInto(text, tree.document);
    });
    const nlohmann::json& json = tree.document;

    DepthSequenceManifest manifest;
    readOptional(json, kDepthManifestFormatKey, manifest.format, std::string());
    readOptional(json, kDepthManifestVersionKey, manifest.version, 0);
    // The file's stem stands in for a missing name as the program shows it: a stem of bytes that are not
    // UTF-8 would make every manifest or project that stores the name unwritable.
    readOptional(json, kDepthManifestNameKey, manifest.name, utf8TextOfNative(manifestPath.stem().native()));
    readOptional(json, kDepthManifestFpsKey, manifest.fps, kDepthSequenceDefaultFps);
    readMemberPath(json, kDepthManifestFieldKey, manifest.field);
    readMemberPath(json, kDepthManifestContoursKey, manifest.contours);
    readMemberPath(json, kDepthManifestColorKey, manifest.color);
    validateManifest(manifest);
    return manifest;
}

} // namespace

DepthSequenceManifest readDepthSequenceManifest(const std::filesystem::path& manifestPath, const ProjectFolder& project)
{
    return readManifestFrom(manifestPath, [&](const ProjectFileReadWords& words, const auto& parse) {
        readProjectFileOrThrow(manifestPath, project, {kDefinitionFileMaxBytes}, words, parse);
    });
}

DepthSequenceManifest readImportedDepthSequenceManifest(const std::filesystem::path& manifestPath)
{
    return readManifestFrom(manifestPath, [&](const ProjectFileReadWords& words, const auto& parse) {
        readImportedFileOrThrow(manifestPath, {kDefinitionFileMaxBytes}, words, parse);
    });
}

std::vector<std::filesystem::path> depthSequenceMemberFiles(const DepthSequenceManifest& manifest,
                                                            const std::filesystem::path& bundleFolder)
{
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path* member : {&manifest.field, &manifest.contours, &manifest.color}) {
        if (!member->empty()) files.push_back(bundleFolder / *member);
    }
    return files;
}

void writeDepthSequenceManifest(const DepthSequenceManifest& manifest, const std::filesystem::path& manifestPath)
{
    nlohmann::json json = nlohmann::json::object();
    json[std::string(kDepthManifestFormatKey)] = manifest.format;
    json[std::string(kDepthManifestVersionKey)] = manifest.version;
    json[std::string(kDepthManifestNameKey)] = manifest.name;
    json[std::string(kDepthManifestFpsKey)] = static_cast<double>(manifest.fps);
    json[std::string(kDepthManifestFieldKey)] = pathToUtf8(manifest.field);
    if (!manifest.contours.empty()) json[std::string(kDepthManifestContoursKey)] = pathToUtf8(manifest.contours);
    if (!manifest.color.empty()) json[std::string(kDepthManifestColorKey)] = pathToUtf8(manifest.color);
    // Formatting first: a name that is not valid UTF-8 fails before the file is touched.
    const std::string text = writeJsonDocument(std::move(json));

    // Created new and renamed into place: a link under the manifest's name is replaced, never
    // written through, and a failed write leaves no partial manifest.
    AtomicWriteMessages messages;
    messages.openError = kCannotWriteManifestPrefix;
    messages.writeError = kCannotFinishManifestPrefix;
    messages.nameTarget = true;
    messages.keep = depthSequenceMemberFiles(manifest, manifestPath.parent_path());
    writeFileAtomically(manifestPath, text, messages);
}

DepthSequenceInfo openDepthSequence(const std::filesystem::path& manifestPath, const ProjectFolder& project)
{
    DepthSequenceInfo info;
    const DepthSequenceManifest manifest = readDepthSequenceManifest(manifestPath, project);
    // None of the streams is read when one of them leads out of the project.
    for (const std::filesystem::path& member : depthSequenceMemberFiles(manifest, manifestPath.parent_path()))
        if (std::string refusal = projectFileReadRefusal(member, project.path()); !refusal.empty())
            fail(std::move(refusal));
    info.format = manifest.format;
    info.version = manifest.version;
    info.name = manifest.name;
    info.fps = manifest.fps;
    info.field = manifest.field;
    info.contours = manifest.contours;
    info.color = manifest.color;

    const std::filesystem::path folder = manifestPath.parent_path();
    const DepthFieldSummary summary = validateDepthField(folder / manifest.field, project);
    info.frameCount = summary.frameCount;
    info.width = summary.width;
    info.height = summary.height;
    info.sourceWidth = summary.sourceWidth;
    info.sourceHeight = summary.sourceHeight;
    info.hasField = true;

    if (!manifest.contours.empty()) {
        validateContourStream(folder / manifest.contours, project, summary);
        info.hasContours = true;
    } else {
        info.warnings.emplace_back(kMissingContoursWarning);
    }
    if (!manifest.color.empty()) {
        validateColorStream(folder / manifest.color, project, summary);
        info.hasColor = true;
    } else {
        info.warnings.emplace_back(kMissingColorWarning);
    }
    return info;
}

bool isDepthSequenceManifestName(const std::filesystem::path& path)
{
    return asciiLowercase(pathToUtf8(path.filename())).ends_with(kDepthManifestNameSuffix);
}

bool isDepthSequenceSource(const std::filesystem::path& path)
{
    if (isDepthSequenceManifestName(path)) return true;
    return asciiLowercase(pathToUtf8(path.extension())) == kDepthFieldExtension;
}

} // namespace kavro_engine
