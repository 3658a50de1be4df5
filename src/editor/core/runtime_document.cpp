// The document state: construction, display names of assets, the write-back caches of procedural
// definitions and presets, and writing them on save.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_feature_events.hpp"

#include "animation/draw_profile_resolution.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_file.hpp"
#include "document/text_utils.hpp"
#include "document/utf8_path.hpp"

#include <cctype>
#include <exception>
#include <stdexcept>

namespace kavro_engine {

namespace {

// Reads and edits of procedural definitions and presets meet in two maps of the document that lie
// over the files on disk. A read looks in the map first and otherwise loads the file through a
// stamp check; the setters only replace map entries, so an edit reaches its file at the next save.
// Undo snapshots carry both maps along with the project. A save first hands the files it will
// replace to the undo history, then writes definitions, presets and the project file, and finally
// empties the maps except for refused definitions.
constexpr std::string_view kLogStartLine = "Editor shell initialized";
constexpr std::string_view kDefinitionOutsideProject = "Procedural definitions outside the project folder not saved: ";
constexpr std::string_view kRefusedSourceSeparator = ", ";
constexpr std::string_view kTextParameterKey = "text";
constexpr std::string_view kEmptyTextCaption = "(empty)";
constexpr std::size_t kTextCaptionCharacters = 32; // UTF-8 sequences shown before "..."
constexpr std::string_view kTextCaptionEllipsis = "...";

} // namespace

std::filesystem::path EditorApp::Runtime::projectDirectory() const
{
    return document.projectPath.parent_path();
}

EditorDocumentState::EditorDocumentState(Project openProject, std::filesystem::path projectFile,
                                         ApplicationMode runMode)
    : project(std::move(openProject)), projectPath(std::move(projectFile)),
      mode(runMode), logLines{LogMessage{LogSeverity::Info, std::string(kLogStartLine)}}
{
}

// Makes a one-line caption: runs of ASCII whitespace become one space, both ends are trimmed, and
// a long text is cut. "  Hello \n world " gives "Hello world"; a missing, non-string or blank text
// gives the empty caption.
std::string textParameterCaption(const nlohmann::json& parameters)
{
    if (!parameters.is_object()) return std::string(kEmptyTextCaption);
    const auto found = parameters.find(kTextParameterKey);
    if (found == parameters.end() || !found->is_string()) return std::string(kEmptyTextCaption);
    const std::string& text = found->get_ref<const std::string&>();

    std::string folded;
    bool pendingSeparator = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // The ASCII test keeps bytes of multi-byte sequences away from isspace, whose answer for
        // them depends on the locale.
        if (byte < 0x80 && std::isspace(byte)) {
            // Leading whitespace sets no separator, and a trailing one stays pending and is never
            // written, which trims both ends.
            pendingSeparator = !folded.empty();
            ++at;
            continue;
        }
        if (pendingSeparator) folded.push_back(' ');
        pendingSeparator = false;
        const std::size_t length = utf8SequenceAt(text, at).length;
        folded.append(text, at, length);
        at += length;
    }
    if (folded.empty()) return std::string(kEmptyTextCaption);

    // end is a byte offset, moved by whole UTF-8 sequences so the cut never splits one: 40 ASCII
    // letters stop at 32 and become 35 bytes with the ellipsis.
    std::size_t end = 0;
    for (std::size_t count = 0; count < kTextCaptionCharacters && end < folded.size(); ++count)
        end += utf8SequenceAt(folded, end).length;
    // A text of exactly 32 sequences is returned whole, without an ellipsis.
    if (end >= folded.size()) return folded;
    folded.resize(end);
    folded += kTextCaptionEllipsis;
    return folded;
}

// Text assets are shown by their text, unsaved edits included, since the definition is read
// through the cache. An unreadable definition falls back to the record's name, so callers need not
// handle the error.
std::string EditorApp::Runtime::assetDisplayName(const AssetRecord& asset)
{
    if (asset.type != AssetKind::Procedural || asset.generatorId != kTextGeneratorId) return asset.name;
    try {
        return textParameterCaption(proceduralDefinition(asset).parameters);
    } catch (const std::exception&) {
        return asset.name;
    }
}

ProceduralAssetDefinition EditorApp::Runtime::proceduralDefinition(const AssetRecord& asset)
{
    return readProceduralDefinition(asset, true);
}

// Bypasses the cached definition only: the preset it is compared with still comes from preset(),
// which prefers a cached one.
ProceduralAssetDefinition EditorApp::Runtime::fileProceduralDefinition(const AssetRecord& asset)
{
    return readProceduralDefinition(asset, false);
}

ProceduralAssetDefinition EditorApp::Runtime::readProceduralDefinition(const AssetRecord& asset, bool useCache)
{
    // Read wherever the source names it, unless the project's rule refuses it; saving writes it back only
    // inside the project.
    const std::filesystem::path definitionFile = projectSourceFile(projectDirectory(), asset.source);
    const auto cached = document.proceduralDefinitions.find(asset.id);
    const bool fromCache = useCache && cached != document.proceduralDefinitions.end();
    // This is a copy, so the preset flags set below do not reach the cached entry.
    ProceduralAssetDefinition definition =
        fromCache
            ? cached->second
            : readThroughStamp(definitionReads, pathToUtf8(definitionFile), definitionFile,
                               [this](const std::filesystem::path& file) {
                                   return ProceduralAssetSerializer::load(file, ProjectFolder(projectDirectory()));
                               });
    if (definition.preset.id.empty() || definition.preset.path.empty()) return definition;

    try {
        // The preset's path is relative to the folder of the definition file, not to the project
        // folder.
        const ProceduralPresetDefinition source = preset(definitionFile.parent_path() / definition.preset.path);
        definition.presetMissing = false;
        // Any difference counts, so a preset put back to an older revision is reported as well.
        definition.presetChanged = definition.preset.revision != source.revision;
        // A cached definition keeps its parameters, which may hold unsaved edits. One read from
        // the file gets them from its own snapshot and overrides, so a newer preset raises the
        // flag without altering the parameters.
        if (!fromCache) {
            definition.parameters = mergeJsonObjects(definition.presetSnapshot.parameters, definition.overrides);
        }
    } catch (const std::exception&) {
        definition.presetChanged = false;
        definition.presetMissing = true;
    }
    return definition;
}

// A missing preset counts as no update, because the read clears presetChanged when the preset
// cannot be loaded.
bool EditorApp::Runtime::hasPresetUpdate(const AssetRecord& asset)
{
    try {
        return proceduralDefinition(asset).presetChanged;
    } catch (const std::exception&) {
        return false;
    }
}

bool EditorApp::Runtime::hasProceduralDefinition(const std::string& assetId) const
{
    return document.proceduralDefinitions.contains(assetId);
}

// The normalised path serves both as map key and as the file to load. An edit in the map wins over
// the file until it is saved or removed.
ProceduralPresetDefinition EditorApp::Runtime::preset(const std::filesystem::path& path)
{
    const std::string key = resolveProjectPath(path);
    const auto cached = document.presets.find(key);
    if (cached != document.presets.end()) return cached->second;
    return readThroughStamp(presetReads, key, pathFromUtf8(key), [this](const std::filesystem::path& file) {
        return ProceduralAssetSerializer::loadPreset(file, ProjectFolder(projectDirectory()));
    });
}

// Gives each preset one key, so setting, reading and removing agree: in /work/demo,
// "presets/../a.json" becomes "/work/demo/a.json". The normalising is textual and does not follow
// symbolic links.
std::string EditorApp::Runtime::resolveProjectPath(const std::filesystem::path& path) const
{
    const std::filesystem::path full = path.is_absolute() ? path : projectDirectory() / path;
    return pathToUtf8(full.lexically_normal());
}

void EditorApp::Runtime::setProceduralDefinition(const std::string& assetId, ProceduralAssetDefinition definition)
{
    document.proceduralDefinitions.insert_or_assign(assetId, std::move(definition));
    noteDocumentChanged();
}

void EditorApp::Runtime::setPreset(const std::filesystem::path& path, ProceduralPresetDefinition presetDefinition)
{
    document.presets.insert_or_assign(resolveProjectPath(path), std::move(presetDefinition));
    noteDocumentChanged();
}

// Drops the unsaved edit only; the file stays, and the next preset() call reads it.
void EditorApp::Runtime::removePresetFromCache(const std::filesystem::path& path)
{
    document.presets.erase(resolveProjectPath(path));
    noteDocumentChanged();
}

void EditorApp::Runtime::removePreset(const std::filesystem::path& path)
{
    // The entry goes before the event, so a listener that reads the preset no longer gets the
    // dropped edit.
    removePresetFromCache(path);
    featureEvents.presetChanged(path, false);
}

EditorDocumentSnapshot EditorApp::Runtime::captureDocument() const
{
    return {document.project, document.proceduralDefinitions, document.presets};
}

void EditorApp::Runtime::restoreDocument(EditorDocumentSnapshot snapshot)
{
    document.project = std::move(snapshot.project);
    document.proceduralDefinitions = std::move(snapshot.proceduralDefinitions);
    document.presets = std::move(snapshot.presets);
    noteDocumentChanged();
}

// Collects what the files hold now, before a save replaces it, so it must run ahead of the first
// write.
void EditorApp::Runtime::keepReplacedFilesInHistory(const std::vector<std::string>& writtenAssetIds)
{
    // An unreadable file has nothing to give back: a snapshot standing for it stays as it is.
    ProceduralDefinitionCache definitions;
    for (const std::string& assetId : writtenAssetIds) {
        const AssetRecord* asset = findAsset(document.project, assetId);
        if (!asset) continue;
        try {
            definitions.emplace(assetId, fileProceduralDefinition(*asset));
        } catch (const std::exception&) {
        }
    }
    ProceduralPresetCache presets;
    for (const auto& entry : document.presets) {
        try {
            // Loaded directly, because preset() would return the cached edit that is about to be
            // written.
            presets.emplace(entry.first, ProceduralAssetSerializer::loadPreset(pathFromUtf8(entry.first),
                                                                               ProjectFolder(projectDirectory())));
        } catch (const std::exception&) {
        }
    }
    keepReplacedFiles(undoHistory, {&inspectorUndo, &sceneBrowserUndo, &projectSettingsUndo}, definitions, presets);
}

// Returns false when a definition was refused. A failed write throws out of here before the maps
// are emptied, so the edits are still there for another save.
bool EditorApp::Runtime::saveDocumentFiles()
{
    const std::filesystem::path folder = projectDirectory();
    ProjectFileHooks hooks;
    hooks.keep = listedProjectFiles();

    // A definition's file comes from the asset's source in the project file: only files inside the
    // project folder are written, so a crafted source cannot make a save overwrite files elsewhere.
    // A refused edit stays cached, so the session keeps it.
    ProceduralDefinitionCache refused;
    std::string refusedSources;
    std::vector<std::string> written;
    for (const auto& [assetId, definition] : document.proceduralDefinitions) {
        const AssetRecord* asset = findAsset(document.project, assetId);
        // A definition whose asset has left the project is neither written nor refused, so the
        // swap at the end drops it.
        if (!asset) continue;
        if (!isProjectSourceInside(folder, asset->source)) {
            refused.emplace(assetId, definition);
            if (!refusedSources.empty()) refusedSources += kRefusedSourceSeparator;
            refusedSources += pathToUtf8(asset->source);
            continue;
        }
        written.push_back(assetId);
    }
    keepReplacedFilesInHistory(written);
    for (const std::string& assetId : written) {
        // Found again without a null check: the ids in written were matched above and the
        // project's assets have not changed since.
        const AssetRecord* asset = findAsset(document.project, assetId);
        ProceduralAssetSerializer::save(document.proceduralDefinitions.at(assetId),
                                        projectSourceFile(folder, asset->source), hooks.keep);
    }
    for (const auto& [key, presetDefinition] : document.presets)
        ProceduralAssetSerializer::savePreset(presetDefinition, pathFromUtf8(key), hooks.keep);
    // The project file comes last, so a failure in the writes above leaves it as it was.
    saveProjectWithBackup(document.project, document.projectPath, hooks);

    // One line names every definition that stayed in memory only.
    if (!refused.empty()) appendLog(LogSeverity::Error, std::string(kDefinitionOutsideProject) + refusedSources);
    // Read before the move below, after which refused has no dependable content.
    const bool complete = refused.empty();
    document.proceduralDefinitions = std::move(refused);
    document.presets.clear();
    noteDocumentChanged();
    return complete;
}

} // namespace kavro_engine
