/*
 * Checks a whole project without changing it and gathers every problem found as a line of text, so
 * one run shows them all. validateProject indexes the assets first, then checks the scenes against
 * that index, and last the sequence against the scene ids and the soundtrack against the assets.
 * The indexes hold views and pointers into the project, so it must stay in place and unchanged
 * during the run. validateProjectOrThrow turns a non-empty list into one exception. The sequence
 * checks expect the entries to have been resolved by normalizeProject.
 */
#include "document/project_validation.hpp"

#include "document/document_constants.hpp"
#include "document/flat_set.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace kavro_engine {

namespace {

// Validation messages; most are followed directly by an id or a value.
constexpr std::string_view kUnsupportedFormatMessage = "Unsupported project format: ";
constexpr std::string_view kSchemaNotPositiveMessage = "Project schemaVersion must be positive";
constexpr std::string_view kSchemaTooNewMessage = "Project schemaVersion is newer than this KavroEngine build";
constexpr std::string_view kEmptyProjectIdMessage = "Project projectId is empty";
constexpr std::string_view kFpsNotPositiveMessage = "Project FPS must be positive";
constexpr std::string_view kResolutionNotPositiveMessage = "Project resolution must be positive";
// Ends without a colon because there is no id to show.
constexpr std::string_view kEmptyAssetIdMessage = "Asset has an empty id";
constexpr std::string_view kDuplicateAssetIdMessage = "Duplicate asset id: ";
constexpr std::string_view kEmptyAssetSourceMessage = "Asset has an empty source: ";
constexpr std::string_view kEmptySceneIdMessage = "Scene has an empty id";
constexpr std::string_view kDuplicateSceneIdMessage = "Duplicate scene id: ";
constexpr std::string_view kSceneDurationMessage = "Scene duration must be positive: ";
// Followed by the scene's id, since the layer has none of its own to be found by.
constexpr std::string_view kEmptyLayerIdMessage = "Visual layer has an empty id in scene: ";
constexpr std::string_view kDuplicateLayerIdMessage = "Duplicate visual layer id: ";
constexpr std::string_view kLayerUnknownAssetMessage = "Visual layer references unknown asset: ";
constexpr std::string_view kDepthContourAssetKindMessage =
    "Depth contour layer references a non-depth-sequence asset: ";
constexpr std::string_view kLayerDurationMessage = "Visual layer duration must be positive: ";
constexpr std::string_view kLayerSpeedMessage = "Visual layer speed must be positive: ";
constexpr std::string_view kEmptyObjectIdMessage = "Scene object has an empty id in scene: ";
constexpr std::string_view kObjectUnknownAssetMessage = "Scene object references unknown asset: ";
// "Scene " + role + this + asset id + kContentAssetSceneSuffix + scene id.
constexpr std::string_view kContentAssetScenePrefix = "Scene ";
// The leading space joins this to the role before it, as in "Scene hand references unknown asset:
// a1".
constexpr std::string_view kContentUnknownAssetMessage = " references unknown asset: ";
constexpr std::string_view kBackgroundRole = "background";
constexpr std::string_view kHandRole = "hand";
constexpr std::string_view kHandAlphaRole = "hand alpha mask";
constexpr std::string_view kPencilRole = "pencil";
constexpr std::string_view kPencilModelRole = "pencil model";
constexpr std::string_view kCameraZoomMessage = "Scene camera zoom must be positive: ";
constexpr std::string_view kEmptyTrackIdMessage = "Timeline track has an empty id in scene: ";
constexpr std::string_view kDuplicateTrackIdMessage = "Duplicate timeline track id: ";
constexpr std::string_view kTrackUnknownTargetMessage = "Timeline track references unknown target: ";
constexpr std::string_view kObjectTrackOnLayerMessage = "Object track references a visual layer: ";
constexpr std::string_view kLayerTrackOnObjectMessage = "Visual-layer track references a scene object: ";
constexpr std::string_view kTrackUnsortedMessage = "Timeline track keyframes are not sorted: ";
constexpr std::string_view kEmptyContentTrackIdMessage = "Scene content track has an empty id in scene: ";
constexpr std::string_view kDuplicateContentTrackIdMessage = "Duplicate scene content track id: ";
constexpr std::string_view kContentTrackUnsortedMessage = "Scene content track keyframes are not sorted: ";
constexpr std::string_view kSequenceUnknownSceneMessage = "Sequence references unknown scene: ";
constexpr std::string_view kSequenceStartMessage = "Sequence entry has an invalid start tick: ";
constexpr std::string_view kSequenceDurationMessage = "Sequence entry has an invalid duration: ";
constexpr std::string_view kSequenceInPointMessage = "Sequence entry has an invalid in point: ";
constexpr std::string_view kSequenceSpeedMessage = "Sequence entry speed must be positive: ";
constexpr std::string_view kSequenceLegacyModeMessage = "Sequence entry has an unresolved legacy duration mode: ";
constexpr std::string_view kAudioUnknownAssetMessage = "Audio references unknown asset: ";
// Project file errors, each followed by a path; validation lists its messages after the path.
constexpr std::string_view kValidationFailedError = "Project validation failed: ";
// Starts a new line for each message, the first one included, so the path stands alone on the
// opening line.
constexpr std::string_view kValidationItemSeparator = "\n- ";

using Messages = std::vector<std::string>;
// Views of ids held by the project, which validation never changes.
using IdSet = FlatSet<std::string_view>;
// Each asset id with the first asset that has it.
using AssetIndex = std::unordered_map<std::string_view, const AssetRecord*>;

// Joins text and detail with nothing between them, so a text that takes a detail must end in its
// own space. The message is a copy and stays valid after the project is gone.
void report(Messages& messages, std::string_view text, std::string_view detail = {})
{
    std::string message(text);
    message.append(detail);
    messages.push_back(std::move(message));
}

// An empty id means that nothing is referenced and is no error, so layers, objects, content and
// the soundtrack may all leave their asset unset.
bool namesNoAsset(const AssetIndex& assets, const std::string& assetId)
{
    return !assetId.empty() && assets.count(assetId) == 0;
}

// Equal ticks count as in order: 0, 10, 10, 20 passes, while 0, 20, 10 does not. This fits the
// legacy key conversion, which keeps keys at the same time. An empty or single-key list passes.
template <class Key> bool keyframesOutOfOrder(const std::vector<Key>& keyframes)
{
    const auto earlier = [](const Key& a, const Key& b) { return a.timeTick < b.timeTick; };
    return !std::is_sorted(keyframes.begin(), keyframes.end(), earlier);
}

// The checks do not depend on each other, so one project can draw several of these messages.
void validateProjectLevel(const Project& project, Messages& messages)
{
    if (project.format != kProjectFormat) report(messages, kUnsupportedFormatMessage, project.format);
    // The accepted versions run from 1 to kCurrentSchemaVersion. The 0 that the reader stores for
    // a missing key is reported here unless normalizeProject has replaced it first.
    if (project.schemaVersion < 1) report(messages, kSchemaNotPositiveMessage);
    if (project.schemaVersion > kCurrentSchemaVersion) report(messages, kSchemaTooNewMessage);
    if (project.projectId.empty()) report(messages, kEmptyProjectIdMessage);
    if (project.settings.fps < 1) report(messages, kFpsNotPositiveMessage);
    // Width and height share one message, so a project with both wrong is reported once.
    if (project.settings.width < 1 || project.settings.height < 1) report(messages, kResolutionNotPositiveMessage);
}

// Returns every asset id, duplicates and empty ids included.
AssetIndex validateAssets(const Project& project, Messages& messages)
{
    AssetIndex assets;
    for (const AssetRecord& asset : project.assets) {
        if (asset.id.empty()) report(messages, kEmptyAssetIdMessage);
        // emplace keeps the first asset of an id, so later checks judge a duplicated id by that
        // first record. Three assets named "a" give two messages. A second asset with an empty id
        // is reported both as empty and as a duplicate.
        if (!assets.emplace(asset.id, &asset).second) report(messages, kDuplicateAssetIdMessage, asset.id);
        if (asset.source.empty()) report(messages, kEmptyAssetSourceMessage, asset.id);
    }
    return assets;
}

// The id set is made anew for each scene, so layers in different scenes may share an id.
void validateVisualLayers(const Scene& scene, const AssetIndex& assets, Messages& messages)
{
    IdSet layerIds(scene.visualLayers.size());
    for (const SceneVisualLayer& layer : scene.visualLayers) {
        if (layer.id.empty()) report(messages, kEmptyLayerIdMessage, scene.id);
        if (!layerIds.insert(layer.id)) report(messages, kDuplicateLayerIdMessage, layer.id);
        if (namesNoAsset(assets, layer.assetId)) report(messages, kLayerUnknownAssetMessage, layer.assetId);
        const auto asset = assets.find(layer.assetId);
        // The kind is checked only when the asset was found, so an unknown asset draws one message
        // and not two. Testing for the end first also keeps the iterator from being dereferenced
        // without an element.
        if (asset != assets.end() && layer.type == VisualLayerType::DepthContour &&
            asset->second->type != AssetKind::DepthSequence) {
            report(messages, kDepthContourAssetKindMessage, layer.assetId);
        }
        // Written as a negated comparison so that NaN is reported along with zero and negative
        // values; a test for <= 0 would let NaN through. The other float checks in these functions
        // take the same form.
        if (!(layer.duration > 0.0f)) report(messages, kLayerDurationMessage, layer.id);
        if (!(layer.speed > 0.0f)) report(messages, kLayerSpeedMessage, layer.id);
    }
}

// Checks the fixed asset slots of a scene's content, which have no id of their own and are told
// apart in the message by their role.
void validateContentAssets(const Scene& scene, const AssetIndex& assets, Messages& messages)
{
    struct Reference {
        std::string_view role;
        const std::string& assetId;
    };
    const SceneHand& hand = scene.content.hand;
    // A new content slot that names an asset needs a row here to be checked. The rows refer to the
    // scene's own strings, and their order is the order of the messages.
    const Reference references[] = {
        {kBackgroundRole, scene.content.background.assetId},
        {kHandRole, hand.handAssetId},
        {kHandAlphaRole, hand.handAlphaAssetId},
        {kPencilRole, hand.pencilAssetId},
        {kPencilModelRole, hand.pencilModelAssetId},
    };
    for (const Reference& reference : references) {
        if (!namesNoAsset(assets, reference.assetId)) continue;
        // Put together by hand because the text has more parts than report can join.
        std::string message(kContentAssetScenePrefix);
        message.append(reference.role).append(kContentUnknownAssetMessage).append(reference.assetId);
        message.append(kContentAssetSceneSuffix).append(scene.id);
        messages.push_back(std::move(message));
    }
}

// Ids of a scene's objects and of its layers, for the track target checks.
struct SceneTargets {
    IdSet objectIds;
    IdSet layerIds;
};

// Built once per scene so that each track needs two lookups instead of a walk over objects and
// layers. The results of insert are ignored: duplicate layer ids are reported by
// validateVisualLayers, and objects may share an id.
SceneTargets sceneTargets(const Scene& scene)
{
    SceneTargets targets{IdSet(scene.objects.size()), IdSet(scene.visualLayers.size())};
    for (const SceneObject& object : scene.objects)
        targets.objectIds.insert(object.id);
    for (const SceneVisualLayer& layer : scene.visualLayers)
        targets.layerIds.insert(layer.id);
    return targets;
}

// A track's objectId may name an object or a layer, and the property decides which of the two it
// has to be.
void validateTrackTarget(const SceneTargets& targets, const TimelineTrack& track, Messages& messages)
{
    const bool objectHasId = targets.objectIds.contains(track.objectId);
    const bool layerHasId = targets.layerIds.contains(track.objectId);
    if (!objectHasId && !layerHasId) {
        report(messages, kTrackUnknownTargetMessage, track.objectId);
        // Stops here because a target that does not exist would also fail the checks on its kind
        // below.
        return;
    }
    // When an object and a layer share the id, either kind of property has a fitting target.
    if (objectHasId && layerHasId) return;
    // Exactly one of the two flags is true from here on, so a missing object means that the target
    // is a layer, and the reverse holds on the next line.
    if (isObjectProperty(track.property) && !objectHasId) report(messages, kObjectTrackOnLayerMessage, track.id);
    if (isVisualLayerProperty(track.property) && !layerHasId) report(messages, kLayerTrackOnObjectMessage, track.id);
}

// Timeline tracks go first, so an id used by both kinds is reported as a duplicate content track.
// Content tracks get no target check.
void validateTracks(const Scene& scene, Messages& messages)
{
    // Timeline tracks and content tracks share one id set per scene.
    IdSet trackIds(scene.tracks.size() + scene.content.tracks.size());
    const SceneTargets targets = sceneTargets(scene);
    for (const TimelineTrack& track : scene.tracks) {
        if (track.id.empty()) report(messages, kEmptyTrackIdMessage, scene.id);
        if (!trackIds.insert(track.id)) report(messages, kDuplicateTrackIdMessage, track.id);
        validateTrackTarget(targets, track, messages);
        if (keyframesOutOfOrder(track.keyframes)) report(messages, kTrackUnsortedMessage, track.id);
    }
    for (const SceneContentTrack& track : scene.content.tracks) {
        if (track.id.empty()) report(messages, kEmptyContentTrackIdMessage, scene.id);
        if (!trackIds.insert(track.id)) report(messages, kDuplicateContentTrackIdMessage, track.id);
        if (keyframesOutOfOrder(track.keyframes)) report(messages, kContentTrackUnsortedMessage, track.id);
    }
}

// Returns every scene id, duplicates and empty ids included.
IdSet validateScenes(const Project& project, const AssetIndex& assets, Messages& messages)
{
    IdSet sceneIds(project.scenes.size());
    for (const Scene& scene : project.scenes) {
        if (scene.id.empty()) report(messages, kEmptySceneIdMessage);
        if (!sceneIds.insert(scene.id)) report(messages, kDuplicateSceneIdMessage, scene.id);
        if (!(scene.duration > 0.0f)) report(messages, kSceneDurationMessage, scene.id);
        validateVisualLayers(scene, assets, messages);
        // Objects are checked for an empty id but not for a repeated one, since objects that share
        // an id share their tracks.
        for (const SceneObject& object : scene.objects) {
            if (object.id.empty()) report(messages, kEmptyObjectIdMessage, scene.id);
            if (namesNoAsset(assets, object.assetId)) report(messages, kObjectUnknownAssetMessage, object.assetId);
        }
        validateContentAssets(scene, assets, messages);
        if (!(scene.content.camera.zoom > 0.0f)) report(messages, kCameraZoomMessage, scene.id);
        validateTracks(scene, messages);
    }
    return sceneIds;
}

// Checks the state that resolveSequence leaves behind. Entries have no id, so messages carry the
// scene id, and two faulty clips of one scene can give identical lines. Disabled entries are
// checked too.
void validateSequence(const Project& project, const IdSet& sceneIds, Messages& messages)
{
    for (const SequenceEntry& entry : project.sequence) {
        // resolveSequence skips an entry whose scene is unknown, so such an entry may also be
        // reported below for its start, duration or legacy mode.
        if (!sceneIds.contains(entry.sceneId)) report(messages, kSequenceUnknownSceneMessage, entry.sceneId);
        if (entry.startTick < 0) report(messages, kSequenceStartMessage, entry.sceneId);
        // At least one tick is needed; the 0 or less that stands for the scene's own length must
        // have been replaced by now.
        if (entry.durationTick < 1) report(messages, kSequenceDurationMessage, entry.sceneId);
        if (entry.inTick < 0) report(messages, kSequenceInPointMessage, entry.sceneId);
        if (!(entry.speed > 0.0f)) report(messages, kSequenceSpeedMessage, entry.sceneId);
        if (entry.durationMode == SequenceDurationMode::Legacy) {
            report(messages, kSequenceLegacyModeMessage, entry.sceneId);
        }
    }
}

} // namespace

// An empty result means that no check failed. Messages come in a fixed order: project, assets,
// scenes, sequence, soundtrack.
std::vector<std::string> validateProject(const Project& project)
{
    Messages messages;
    validateProjectLevel(project, messages);
    // Must come before the scenes and the soundtrack, which look their assets up in this index.
    const AssetIndex assets = validateAssets(project, messages);
    const IdSet sceneIds = validateScenes(project, assets, messages);
    validateSequence(project, sceneIds, messages);
    // A disabled soundtrack is checked as well, while one with an empty asset id passes.
    if (project.audio && namesNoAsset(assets, project.audio->assetId)) {
        report(messages, kAudioUnknownAssetMessage, project.audio->assetId);
    }
    return messages;
}

// The path is used only in the error text; no file is opened. Two problems give the path on the
// first line and then two lines that each start with a dash.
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
