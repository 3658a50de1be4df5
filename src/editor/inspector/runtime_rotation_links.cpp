// EditorApp::Runtime's rotation links: turning the Inspector's mesh preview turns one linked scene
// object, or the scene's 3-D pencil with the preview's pan and zoom carried to the hand. Applied
// once per frame after the Inspector has drawn, so the preview's gesture reaches the scene at once.

#include "animation/draw_profile_resolution.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/inspector/rotation_links.hpp"
#include "editor/core/runtime.hpp"
#include "mesh/preview_mesh.hpp"

#include <cstddef>

namespace kavro_engine {

namespace {

// The object link leaves an object alone while the preview differs from it by less than this (the
// squared distance of the Euler triples).
constexpr float kObjectLinkMinSquaredChange = 1e-8f;
constexpr const char* kObjectRotationSynced = "Object rotation synced from inspector preview";

Vec3 poseRotation(const MeshPreviewPose& pose)
{
    return {pose.rotationX, pose.rotationY, pose.rotationZ};
}

// Adds Euler triples axis by axis and does not compose two rotations. captureObjectRotationOffset
// relies on this, as it undoes the sum with a plain subtraction.
Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Left squared so it compares directly with the threshold: 0.001 on one axis gives 1e-6 and counts
// as a change, 0.00005 gives 2.5e-9 and does not.
float squaredDistance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool isRotatableKind(AssetKind kind)
{
    return kind == AssetKind::Obj || kind == AssetKind::Gltf || kind == AssetKind::Procedural;
}

} // namespace

// An id that findAsset cannot resolve gives false, so both toggles refuse to start a link on it.
bool EditorApp::Runtime::assetSupportsRotationPreview(const std::string& assetId) const
{
    const AssetRecord* asset = findAsset(document.project, assetId);
    return asset != nullptr && isRotatableKind(asset->type);
}

// Null while the project has no path, since there is then no project directory to load from.
// Callers test the result in any case.
const PreviewMesh* EditorApp::Runtime::rotationPreviewMesh(const AssetRecord& asset)
{
    if (document.projectPath.empty()) return nullptr;
    return previewMeshCache.getOrLoad(asset, projectDirectory());
}

// Falls back to zero angles when the asset or its mesh is missing; the pose angles then stand for
// the whole rotation.
Vec3 EditorApp::Runtime::assetPreviewDefaultRotation(const std::string& assetId)
{
    const AssetRecord* asset = findAsset(document.project, assetId);
    if (asset == nullptr) return {};
    const PreviewMesh* mesh = rotationPreviewMesh(*asset);
    return mesh != nullptr ? mesh->previewPlaneRotation : Vec3{};
}

Vec3 EditorApp::Runtime::pencilModelBaseRotation(const Scene& scene)
{
    const SceneHand& hand = scene.content.hand;
    const AssetRecord* asset = findAsset(document.project, hand.pencilModelAssetId);
    const PreviewMesh* mesh = asset != nullptr ? rotationPreviewMesh(*asset) : nullptr;
    // The namespace qualifier is needed: inside this member the plain name would find the member
    // and hide the free function. Asset and mesh may both be null here.
    return kavro_engine::pencilModelBaseRotation(hand, asset, mesh);
}

SceneObject* EditorApp::Runtime::selectedSceneObject(int objectIndex)
{
    Scene* scene = selectedSceneRecord();
    if (scene == nullptr || objectIndex < 0 || static_cast<std::size_t>(objectIndex) >= scene->objects.size())
        return nullptr;
    // Points into the scene's own list, so writes through it change the scene.
    return &scene->objects[static_cast<std::size_t>(objectIndex)];
}

// ----- Object link -----

bool EditorApp::Runtime::isObjectRotationLinked(int objectIndex)
{
    if (objectRotationLinkSceneId.empty() || objectRotationLinkObjectId.empty()) return false;
    const SceneObject* object = selectedSceneObject(objectIndex);
    // The scene needs no null test here: selectedSceneObject gives an object only when there is a
    // selected scene.
    return object != nullptr && selectedSceneRecord()->id == objectRotationLinkSceneId &&
           object->id == objectRotationLinkObjectId;
}

// Sets the pose so that default plus pose equals the object's rotation. An object at 30 with a
// default of 90 gets a pose of -60; applyObjectRotationLink then computes 90 + -60 = 30, finds no
// change and leaves the object alone.
void EditorApp::Runtime::captureObjectRotationOffset(int objectIndex)
{
    const SceneObject* object = selectedSceneObject(objectIndex);
    if (object == nullptr || object->assetId.empty()) return;
    const std::string assetId = object->assetId;
    const Vec3 rotation = object->transform.rotation;
    const Vec3 shown = assetPreviewDefaultRotation(assetId);
    MeshPreviewPose& pose = ui.previewPose(assetId);
    pose.key = assetId;
    pose.rotationX = rotation.x - shown.x;
    pose.rotationY = rotation.y - shown.y;
    pose.rotationZ = rotation.z - shown.z;
    pose.live = false;
    pose.rotating = false;
    pose.panning = false;
    pose.rotationDirty = true;
}

// There is one set of link ids, so linking this object replaces an earlier object link. The pose
// is captured in the same call, because otherwise the next apply would turn the object to whatever
// angle the preview last had.
void EditorApp::Runtime::toggleObjectRotationLink(int objectIndex)
{
    const SceneObject* object = selectedSceneObject(objectIndex);
    if (object == nullptr || !assetSupportsRotationPreview(object->assetId)) return;
    if (isObjectRotationLinked(objectIndex)) {
        clearObjectRotationLink();
        return;
    }
    pushUndoSnapshot();
    objectRotationLinkSceneId = selectedSceneRecord()->id;
    objectRotationLinkObjectId = object->id;
    objectRotationLinkAssetId = object->assetId;
    captureObjectRotationOffset(objectIndex);
}

// A single copy of the preview's rotation that needs no link. The undo snapshot comes before the
// write so that it holds the old angles.
void EditorApp::Runtime::syncObjectRotationFromPreview(int objectIndex)
{
    SceneObject* object = selectedSceneObject(objectIndex);
    if (object == nullptr || object->assetId.empty()) return;
    const Vec3 rotation = poseRotation(ui.previewPose(object->assetId));
    pushUndoSnapshot();
    object->transform.rotation = assetPreviewDefaultRotation(object->assetId) + rotation;
    // The keyframe call below takes no object, so this one is made the selected object first.
    if (objectIndex != selection.selectedObject) selectObject(objectIndex);
    keyframeTransformAndRefresh();
    markProjectChanged(kObjectRotationSynced, false);
}

void EditorApp::Runtime::clearObjectRotationLink()
{
    objectRotationLinkSceneId.clear();
    objectRotationLinkObjectId.clear();
    objectRotationLinkAssetId.clear();
}

void EditorApp::Runtime::applyObjectRotationLink()
{
    if (objectRotationLinkSceneId.empty() || objectRotationLinkObjectId.empty() || objectRotationLinkAssetId.empty())
        return;
    SceneObject* object = selectedSceneObject(selection.selectedObject);
    if (object == nullptr || selectedSceneRecord()->id != objectRotationLinkSceneId ||
        object->id != objectRotationLinkObjectId) {
        // Selecting another object or scene ends the link for good: the ids are gone, so coming
        // back does not restore it.
        clearObjectRotationLink();
        return;
    }
    const Vec3 target = assetPreviewDefaultRotation(objectRotationLinkAssetId) +
                        poseRotation(ui.previewPose(objectRotationLinkAssetId));
    // Without this test an idle preview would rewrite the transform, its keyframe and the unsaved
    // flag in every frame.
    if (squaredDistance(target, object->transform.rotation) < kObjectLinkMinSquaredChange) return;
    object->transform.rotation = target;
    keyframeSelectedObjectTransform();
    document.hasUnsavedChanges = true;
    noteDocumentChanged();
    refreshEvaluation();
}

// ----- Hand-pencil link -----

bool EditorApp::Runtime::isHandPencilRotationLinked(const Scene& scene) const
{
    if (handPencilLinkSceneId.empty() || handPencilLinkAssetId.empty()) return false;
    const SceneHand& hand = scene.content.hand;
    return scene.id == handPencilLinkSceneId && hand.pencilModelAssetId == handPencilLinkAssetId && hand.pencilFrozen;
}

// Where the pencil is shown now: the drawn model's pose when this frame's evaluation of the selected
// scene drew this model, else the evaluated hand; the stored hand transform otherwise.
Transform EditorApp::Runtime::shownPencilTransform(const Scene& scene, const std::string& modelId) const
{
    const SceneEvaluation& evaluation = playback.evaluation;
    // An evaluation that is disabled, or belongs to another scene or model, says nothing about
    // where this pencil is.
    if (!evaluation.sceneEnabled || evaluation.sceneIndex != selection.selectedScene ||
        evaluation.pencilModelAssetId != modelId)
        return scene.content.hand.transform;
    return evaluation.pencilModelTransformValid ? evaluation.pencilModelTransform : evaluation.content.hand.transform;
}

void EditorApp::Runtime::syncHandTransformKeyframes(Scene& scene)
{
    for (const SceneContentProperty property :
         {SceneContentProperty::Position, SceneContentProperty::Rotation, SceneContentProperty::Scale})
        syncContentKeyframeAtPlayhead(scene, SceneContentTarget::Hand, property);
}

void EditorApp::Runtime::toggleHandPencilRotationLink(Scene& scene)
{
    SceneHand& hand = scene.content.hand;
    const std::string model = hand.pencilModelAssetId;
    if (model.empty() || !assetSupportsRotationPreview(model)) return;
    if (isHandPencilRotationLinked(scene)) {
        hand.pencilFrozen = false;
        noteDocumentChanged();
        handPencilLinkSceneId.clear();
        handPencilLinkAssetId.clear();
        refreshEvaluation();
        return;
    }
    pushUndoSnapshot();
    // Read before the hand changes. Storing the shown pose and freezing the pencil in it keeps the
    // pencil from jumping when the link starts.
    const Transform shown = shownPencilTransform(scene, model);
    hand.transform = shown;
    hand.pencilFrozen = true;
    syncHandTransformKeyframes(scene);
    handPencilLinkSceneId = scene.id;
    handPencilLinkAssetId = model;
    // Pan and zoom are applied to this fixed base and not to the last result, so repeated updates
    // do not add up.
    handPencilLinkBasePosition = shown.position;
    handPencilLinkBaseScale = shown.scale;

    const Vec3 rotation = handPencilPreviewRotation(shown.rotation, hand.pencilModelTilt,
                                                    pencilModelBaseRotation(scene), assetPreviewDefaultRotation(model));
    MeshPreviewPose& pose = ui.previewPose(model);
    pose.key = model;
    pose.rotationX = rotation.x;
    pose.rotationY = rotation.y;
    pose.rotationZ = rotation.z;
    // The angles written above are no user gesture; with the flag left set, the next apply would
    // write the hand again.
    pose.poseChanged = false;
    pose.live = false;
    pose.rotating = false;
    pose.panning = false;
    refreshEvaluation();
}

void EditorApp::Runtime::applyHandPencilRotationLink()
{
    if (handPencilLinkSceneId.empty() || handPencilLinkAssetId.empty()) return;
    Scene* scene = selectedSceneRecord();
    if (scene == nullptr) return;
    // The link breaks when the scene, the model or the frozen flag no longer matches. The linked
    // scene may not be the selected one, so it is found by id and its hand is unfrozen; otherwise
    // its pencil would stay frozen with no link left to release it.
    if (!isHandPencilRotationLinked(*scene)) {
        for (Scene& linked : document.project.scenes) {
            if (linked.id != handPencilLinkSceneId) continue;
            linked.content.hand.pencilFrozen = false;
            noteDocumentChanged();
            break;
        }
        handPencilLinkSceneId.clear();
        handPencilLinkAssetId.clear();
        return;
    }
    MeshPreviewPose& pose = ui.previewPose(handPencilLinkAssetId);
    if (!pose.poseChanged) return;

    SceneHand& hand = scene->content.hand;
    // The camera as evaluated, which keyframes can move away from the scene's stored values.
    const SceneCamera& camera = playback.evaluation.content.camera;
    const HandPencilLinkView view{viewportRect.width, viewportRect.height, ui.viewportZoom, camera.zoom,
                                  camera.rotation.z};
    const Transform placed =
        handPencilLinkPlacement(view, handPencilLinkBasePosition, handPencilLinkBaseScale, pose.panX, pose.panY,
                                pose.imageWidth, pose.imageHeight, pose.zoom);
    hand.transform.position = placed.position;
    hand.transform.scale = placed.scale;
    hand.transform.rotation =
        handRotationFromPencilPreview(poseRotation(pose), assetPreviewDefaultRotation(handPencilLinkAssetId),
                                      pencilModelBaseRotation(*scene), hand.pencilModelTilt, hand.transform.rotation);
    syncHandTransformKeyframes(*scene);
    // Cleared once the gesture has reached the hand, so later frames with an unchanged pose write
    // nothing.
    pose.poseChanged = false;
    document.hasUnsavedChanges = true;
    noteDocumentChanged();
    refreshEvaluation();
}

// The object link goes first, so any refresh it causes is done before the pencil link reads the
// evaluated camera. Without link ids both return at their first test.
void EditorApp::Runtime::applyRotationLinks()
{
    applyObjectRotationLink();
    applyHandPencilRotationLink();
}

} // namespace kavro_engine
