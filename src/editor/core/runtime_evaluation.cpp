// The evaluation of the current moment: the sequence at the playhead, or the selected scene at its
// scene time, with the evaluated transforms written back to the scene's objects.

#include "editor/core/runtime.hpp"

#include "animation/scene_evaluation.hpp"
#include "animation/sequence_evaluation.hpp"
#include "editor/core/timeline_math.hpp"
#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace kavro_engine {

namespace {

// A text field (a name, a number typed into a field) is taking keyboard input.
//
// Dear ImGui keeps the text state of the last field typed into after the field lets go, so an id
// matching that state alone also matches a drag or a slider once typed into and now dragged. A text
// field taking input asks for text input every frame it stays active: this frame once it has been
// drawn, else at the end of the last frame (what the frame started with).
bool textFieldBeingEdited()
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr || context->ActiveId == 0) return false;
    if (ImGui::GetInputTextState(context->ActiveId) == nullptr) return false;
    const bool askedThisFrame = context->WantTextInputNextFrame == 1;
    const bool askedLastFrame = context->WantTextInputNextFrame == -1 && context->IO.WantTextInput;
    return askedThisFrame || askedLastFrame;
}

} // namespace

int64_t EditorApp::Runtime::currentTick() const
{
    return secondsToTicks(static_cast<double>(timeline.sceneTime));
}

void EditorApp::Runtime::evaluateAtGlobalTick()
{
    evaluateSequenceAtTime(document.project, ticksToSeconds(std::max<int64_t>(timeline.globalTick, 0)),
                           playback.evaluationCache, playback.evaluation);
    if (!playback.evaluation.sceneEnabled) return;
    // A text field being typed in edits an item of the selected scene: moving the selection would end
    // the edit and drop what is typed next. The selection waits, with its scene time, and catches up
    // at the first evaluation after the edit (advancePlayback makes one every frame).
    if (playback.evaluation.sceneIndex != selection.selectedScene && textFieldBeingEdited()) {
        selectionBehindPlayhead = true;
        return;
    }
    selectionBehindPlayhead = false;
    moveSelectionToScene(playback.evaluation.sceneIndex);
    timeline.sceneTime = playback.evaluation.localSeconds;
    applyEvaluatedTransforms();
}

void EditorApp::Runtime::refreshEvaluation()
{
    // The edit holding the selection back changes the document: the frame drawn stays the playhead's,
    // and the playhead is not taken back to the held scene's time.
    if (selectionBehindPlayhead) {
        evaluateAtGlobalTick();
        return;
    }
    // The playhead shows the scene time through the scene's clip (start, in point and speed), the
    // same mapping the sequence evaluation uses, so playhead and timeline agree.
    const int64_t localTick = secondsToTicks(static_cast<double>(timeline.sceneTime));
    SceneClip clip;
    timeline.globalTick = sceneClip(document.project, selection.selectedScene, clip)
                              ? clipTickForLocalTick(clip, localTick)
                              : localTick + selectedSceneStartTick();
    evaluateScene(document.project, selection.selectedScene, timeline.sceneTime, playback.playbackTime,
                  playback.evaluationCache, playback.evaluation);
    applyEvaluatedTransforms();
}

void EditorApp::Runtime::applyEvaluatedTransforms()
{
    const SceneEvaluation& evaluation = playback.evaluation;
    if (!evaluation.sceneEnabled || !hasValidSceneSelection()) return;
    // Another scene's objects (the selection behind the playhead) are not this scene's.
    if (evaluation.sceneIndex != selection.selectedScene) return;
    Scene& scene = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)];
    const std::size_t count = std::min(scene.objects.size(), evaluation.objects.size());
    for (std::size_t i = 0; i < count; ++i) {
        Transform& transform = scene.objects[i].transform;
        transform.position = evaluation.objects[i].position;
        transform.rotation = evaluation.objects[i].rotation;
        transform.scale = evaluation.objects[i].scale;
    }
}

int64_t EditorApp::Runtime::selectedSceneStartTick() const
{
    if (!hasValidSceneSelection()) return 0;
    const std::string& sceneId = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)].id;
    for (const SequenceEntry& entry : document.project.sequence) {
        if (entry.enabled && entry.sceneId == sceneId && entry.startTick >= 0) return entry.startTick;
    }
    return 0;
}

} // namespace kavro_engine
