#include "document/project_validation.hpp"

#include "document/document_constants.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace kavro_engine {

namespace {

using Messages = std::vector<std::string>;
using IdSet = std::unordered_set<std::string>;

void report(Messages& messages, std::string_view text, std::string_view detail = {})
{
    std::string message(text);
    message.append(detail);
    messages.push_back(std::move(message));
}

bool namesNoAsset(const IdSet& assetIds, const std::string& assetId)
{
    return !assetId.empty() && assetIds.count(assetId) == 0;
}

template <class Key> bool keyframesOutOfOrder(const std::vector<Key>& keyframes)
{
    const auto earlier = [](const Key& a, const Key& b) { return a.timeTick < b.timeTick; };
    return !std::is_sorted(keyframes.begin(), keyframes.end(), earlier);
}

void validateProjectLevel(const Project& project, Messages& messages)
{
    if (project.format != kProjectFormat) report(messages, kUnsupportedFormatMessage, project.format);
    if (project.schemaVersion < 1) report(messages, kSchemaNotPositiveMessage);
    if (project.schemaVersion > kCurrentSchemaVersion) report(messages, kSchemaTooNewMessage);
    if (project.projectId.empty()) report(messages, kEmptyProjectIdMessage);
    if (project.settings.fps < 1) report(messages, kFpsNotPositiveMessage);
    if (project.settings.width < 1 || project.settings.height < 1) report(messages, kResolutionNotPositiveMessage);
}

// Returns every asset id, duplicates and empty ids included.
IdSet validateAssets(const Project& project, Messages& messages)
{
    IdSet assetIds;
    for (const AssetRecord& asset : project.assets) {
        if (asset.id.empty()) report(messages, kEmptyAssetIdMessage);
        if (!assetIds.insert(asset.id).second) report(messages, kDuplicateAssetIdMessage, asset.id);
        if (asset.source.empty()) report(messages, kEmptyAssetSourceMessage, asset.id);
    }
    return assetIds;
}

void validateVisualLayers(const Project& project, const Scene& scene, const IdSet& assetIds, Messages& messages)
{
    IdSet layerIds;
    for (const SceneVisualLayer& layer : scene.visualLayers) {
        if (layer.id.empty()) report(messages, kEmptyLayerIdMessage, scene.id);
        if (!layerIds.insert(layer.id).second) report(messages, kDuplicateLayerIdMessage, layer.id);
        if (namesNoAsset(assetIds, layer.assetId)) report(messages, kLayerUnknownAssetMessage, layer.assetId);
        const auto asset = std::find_if(project.assets.begin(), project.assets.end(),
                                        [&](const AssetRecord& candidate) { return candidate.id == layer.assetId; });
        if (asset != project.assets.end() && layer.type == kDepthContourLayerType &&
            asset->type != AssetKind::DepthSequence) {
            report(messages, kDepthContourAssetKindMessage, layer.assetId);
        }
        if (!(layer.duration > 0.0f)) report(messages, kLayerDurationMessage, layer.id);
        if (!(layer.speed > 0.0f)) report(messages, kLayerSpeedMessage, layer.id);
    }
}

void validateContentAssets(const Scene& scene, const IdSet& assetIds, Messages& messages)
{
    struct Reference {
        std::string_view role;
        const std::string& assetId;
    };
    const SceneHand& hand = scene.content.hand;
    const Reference references[] = {
        {kBackgroundRole, scene.content.background.assetId},
        {kHandRole, hand.handAssetId},
        {kHandAlphaRole, hand.handAlphaAssetId},
        {kPencilRole, hand.pencilAssetId},
        {kPencilModelRole, hand.pencilModelAssetId},
    };
    for (const Reference& reference : references) {
        if (!namesNoAsset(assetIds, reference.assetId)) continue;
        std::string message(kContentAssetScenePrefix);
        message.append(reference.role).append(kContentUnknownAssetMessage).append(reference.assetId);
        message.append(kContentAssetSceneSuffix).append(scene.id);
        messages.push_back(std::move(message));
    }
}

void validateTrackTarget(const Scene& scene, const TimelineTrack& track, Messages& messages)
{
    const bool objectHasId = std::any_of(scene.objects.begin(), scene.objects.end(),
                                         [&](const SceneObject& object) { return object.id == track.objectId; });
    const bool layerHasId = std::any_of(scene.visualLayers.begin(), scene.visualLayers.end(),
                                        [&](const SceneVisualLayer& layer) { return layer.id == track.objectId; });
    if (!objectHasId && !layerHasId) {
        report(messages, kTrackUnknownTargetMessage, track.objectId);
        return;
    }
    if (objectHasId && layerHasId) return;
    if (isObjectProperty(track.property) && !objectHasId) report(messages, kObjectTrackOnLayerMessage, track.id);
    if (isVisualLayerProperty(track.property) && !layerHasId) report(messages, kLayerTrackOnObjectMessage, track.id);
}

void validateTracks(const Scene& scene, Messages& messages)
{
    // Timeline tracks and content tracks share one id set per scene.
    IdSet trackIds;
    for (const TimelineTrack& track : scene.tracks) {
        if (track.id.empty()) report(messages, kEmptyTrackIdMessage, scene.id);
        if (!trackIds.insert(track.id).second) report(messages, kDuplicateTrackIdMessage, track.id);
        validateTrackTarget(scene, track, messages);
        if (keyframesOutOfOrder(track.keyframes)) report(messages, kTrackUnsortedMessage, track.id);
    }
    for (const SceneContentTrack& track : scene.content.tracks) {
        if (track.id.empty()) report(messages, kEmptyContentTrackIdMessage, scene.id);
        if (!trackIds.insert(track.id).second) report(messages, kDuplicateContentTrackIdMessage, track.id);
        if (keyframesOutOfOrder(track.keyframes)) report(messages, kContentTrackUnsortedMessage, track.id);
    }
}

void validateScenes(const Project& project, const IdSet& assetIds, Messages& messages)
{
    IdSet sceneIds;
    for (const Scene& scene : project.scenes) {
        if (scene.id.empty()) report(messages, kEmptySceneIdMessage);
        if (!sceneIds.insert(scene.id).second) report(messages, kDuplicateSceneIdMessage, scene.id);
        if (!(scene.duration > 0.0f)) report(messages, kSceneDurationMessage, scene.id);
        validateVisualLayers(project, scene, assetIds, messages);
        for (const SceneObject& object : scene.objects) {
            if (object.id.empty()) report(messages, kEmptyObjectIdMessage, scene.id);
            if (namesNoAsset(assetIds, object.assetId)) report(messages, kObjectUnknownAssetMessage, object.assetId);
        }
        validateContentAssets(scene, assetIds, messages);
        if (!(scene.content.camera.zoom > 0.0f)) report(messages, kCameraZoomMessage, scene.id);
        validateTracks(scene, messages);
    }
}

void validateSequence(const Project& project, Messages& messages)
{
    for (const SequenceEntry& entry : project.sequence) {
        const bool sceneExists = std::any_of(project.scenes.begin(), project.scenes.end(),
                                             [&](const Scene& scene) { return scene.id == entry.sceneId; });
        if (!sceneExists) report(messages, kSequenceUnknownSceneMessage, entry.sceneId);
        if (entry.startTick < 0) report(messages, kSequenceStartMessage, entry.sceneId);
        if (entry.durationTick < 1) report(messages, kSequenceDurationMessage, entry.sceneId);
        if (entry.inTick < 0) report(messages, kSequenceInPointMessage, entry.sceneId);
        if (!(entry.speed > 0.0f)) report(messages, kSequenceSpeedMessage, entry.sceneId);
        if (entry.durationMode == SequenceDurationMode::Legacy) {
            report(messages, kSequenceLegacyModeMessage, entry.sceneId);
        }
    }
}

} // namespace

std::vector<std::string> validateProject(const Project& project)
{
    Messages messages;
    validateProjectLevel(project, messages);
    const IdSet assetIds = validateAssets(project, messages);
    validateScenes(project, assetIds, messages);
    validateSequence(project, messages);
    if (project.audio && namesNoAsset(assetIds, project.audio->assetId)) {
        report(messages, kAudioUnknownAssetMessage, project.audio->assetId);
    }
    return messages;
}

void validateProjectOrThrow(const Project& project, const std::filesystem::path& path)
{
    const std::vector<std::string> messages = validateProject(project);
    if (messages.empty()) return;
    std::string text(kValidationFailedError);
    text += path.string();
    for (const std::string& message : messages) {
        text.append(kValidationItemSeparator).append(message);
    }
    throw std::runtime_error(text);
}

} // namespace kavro_engine
