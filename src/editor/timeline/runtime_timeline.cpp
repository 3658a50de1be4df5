// The current moment moving: playback in the editor (looping) and in playback mode (once, then the
// window closes), seeking, stepping and scene jumps. The evaluation itself is core's.

#include "editor/core/runtime.hpp"

#include "animation/scene_evaluation.hpp"
#include "animation/sequence_evaluation.hpp"
#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"
#include "editor/core/timeline_math.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

// Upper bound for one step of the playback-mode clock. After a stall of 0.4 s playback moves on by
// 0.1 s and the rest is dropped, so a slow frame delays the sequence and doesn't skip part of it.
constexpr double kPlaybackMaximumStep = 0.1; // seconds per playback frame

} // namespace

// The two modes keep time differently. The editor adds the frame delta straight to globalTick,
// while playback mode accumulates playbackTime in seconds and derives globalTick from it on each
// call. Code that moves the playhead in playback mode therefore has to set playbackTime too.
void EditorApp::Runtime::advancePlayback()
{
    if (isEditorMode()) {
        if (timeline.playing) {
            const int64_t end = sequenceEndTick(document.project);
            timeline.globalTick += secondsToTicks(static_cast<double>(frameDeltaSeconds()));
            // The comparison is strict, so the end tick itself is still evaluated before the loop
            // restarts at 0. With no end tick the playhead runs on without wrapping.
            if (end > 0 && timeline.globalTick > end) {
                timeline.globalTick = 0;
                if (timeline.follow) timeline.scrollTick = 0;
            }
            followPlayhead();
            evaluateAtGlobalTick();
        } else if (selectionBehindPlayhead) {
            evaluateAtGlobalTick(); // playback stopped during the edit: the selection catches up once it ends
        }
        const auto& audio = document.project.audio;
        const bool shouldPlay = timeline.playing && audio && audio->enabled;
        // Reached while stopped as well, so a pause, a seek or disabled audio is passed on to the
        // player in the same frame.
        soundtrackPlayer.syncToTime(ticksToSeconds(timeline.globalTick), shouldPlay);
        return;
    }

    if (!timeline.playing) return;
    const double now = clockSeconds();
    const double step = std::clamp(now - playback.lastFrameTime, 0.0, kPlaybackMaximumStep);
    // Takes the full current time even when the step was capped, otherwise the dropped time would
    // be added again over the next frames.
    playback.lastFrameTime = now;
    playback.playbackTime += static_cast<double>(static_cast<float>(step));
    timeline.globalTick = secondsToTicks(playback.playbackTime);

    const int64_t end = sequenceEndTick(document.project);
    const double endSeconds = ticksToSeconds(end);
    // The time is pinned to the end before finishing, so the soundtrack is given the exact end and
    // not the overshoot. A zero end is excluded here, as it would finish a sequence without clips
    // on its first frame.
    if (endSeconds > 0.0 && playback.playbackTime >= endSeconds) {
        playback.playbackTime = endSeconds;
        timeline.globalTick = end;
        finishPlayback();
        return;
    }
    evaluateAtGlobalTick();
    // Without placed clips the sequence has no end tick, but the evaluation still plays the scenes
    // back to back and says when the last one is over.
    if (end <= 0 && playback.evaluation.finished) {
        finishPlayback();
        return;
    }
    soundtrackPlayer.syncToTime(playback.playbackTime, true);
}

// Clearing playing first makes advancePlayback return early on later calls, so the ending runs
// once even if more frames follow before the window closes.
void EditorApp::Runtime::finishPlayback()
{
    timeline.playing = false;
    soundtrackPlayer.syncToTime(playback.playbackTime, false);
    setWindowShouldClose(true);
}

void EditorApp::Runtime::startPlaybackSequence()
{
    playback.sceneOrder = sequenceSceneOrder(document.project);
    playback.orderIndex = 0;
    playback.playbackTime = 0.0;
    // Playing starts only when the order holds at least one scene, which also makes front() below
    // valid. In the editor an empty order just leaves the timeline stopped.
    timeline.playing = !playback.sceneOrder.empty();
    if (timeline.playing) {
        selectScene(playback.sceneOrder.front());
        return;
    }
    // Nothing to show: playback ends at once, as a sequence that has played to its end does.
    if (!isEditorMode()) finishPlayback();
}

// Stops playback as well as moving. A caller that wants playback to continue must save and restore
// timeline.playing, as jumpToAdjacentScene does.
void EditorApp::Runtime::seekToProjectStart()
{
    if (!isEditorMode() || !hasValidSceneSelection()) return;
    timeline.playing = false;
    timeline.globalTick = 0;
    evaluateAtGlobalTick();
}

// A negative count steps back. The step is relative and doesn't align to the frame grid: with
// 200-tick frames, one step from tick 250 lands on 450, not 400.
void EditorApp::Runtime::stepFrames(int frames)
{
    if (!isEditorMode() || !hasValidSceneSelection()) return;
    timeline.playing = false;
    const int64_t target = timeline.globalTick + frames * projectFrameTicks(document.project.settings.fps);
    const int64_t end = sequenceEndTick(document.project);
    // With an end of 6000, a target of 6100 becomes 6000 and a target of -100 becomes 0.
    timeline.globalTick = target > end ? end : std::max<int64_t>(target, 0);
    evaluateAtGlobalTick();
}

// The editor moves by index through the project's scenes, adding direction as it is. Playback mode
// moves one place through sceneOrder, and there only the sign of direction counts.
void EditorApp::Runtime::jumpToAdjacentScene(int direction, bool restartCurrentFirst)
{
    if (!hasValidSceneSelection() || direction == 0) return;
    const bool wasPlaying = timeline.playing;

    if (isEditorMode()) {
        const int64_t sceneStart = selectedSceneStartTick();
        // With a scene starting at 12000 and the playhead at 15000, a backward jump goes to 12000.
        // A second jump finds the playhead exactly on the start and moves to the previous scene.
        if (restartCurrentFirst && direction < 0 && timeline.globalTick > sceneStart) {
            timeline.globalTick = sceneStart;
            timeline.scrollTick = sceneStart;
            evaluateAtGlobalTick();
        } else {
            const int target = selection.selectedScene + direction;
            if (target < 0) {
                seekToProjectStart();
                timeline.scrollTick = 0;
            } else if (static_cast<std::size_t>(target) < document.project.scenes.size()) {
                selectScene(target);
            }
        }
        // Needed because seekToProjectStart above clears the flag.
        timeline.playing = wasPlaying;
        return;
    }

    const std::vector<int32_t>& order = playback.sceneOrder;
    if (order.empty()) return;
    // The evaluated scene comes first, and the selection stands in only when the evaluation has no
    // enabled scene.
    const int current = playback.evaluation.sceneEnabled ? playback.evaluation.sceneIndex : selection.selectedScene;
    const auto found = std::find(order.begin(), order.end(), current);
    int64_t currentStart = 0;
    int64_t duration = 0;
    float speed = 1.0f;
    if (found == order.end() || !sceneClipRange(current, currentStart, duration, speed)) return;
    const std::size_t i = static_cast<std::size_t>(found - order.begin());

    std::size_t j = i;
    int64_t tick = currentStart;
    if (direction < 0) {
        if (!(restartCurrentFirst && timeline.globalTick > currentStart)) {
            j = i == 0 ? 0 : i - 1;
            if (i == 0) tick = 0;
        }
    } else {
        j = i + 1;
        if (j >= order.size()) return;
    }
    // When this holds, tick keeps the value chosen above: the current clip's start, or 0 when
    // going back from the first scene. Otherwise sceneClipRange overwrites tick with the start of
    // the target scene's clip, and a scene without a clip cancels the jump before any state has
    // changed.
    const bool restartsCurrent = order[j] == current && direction < 0 && timeline.globalTick > tick;
    if (!restartsCurrent && !sceneClipRange(order[j], tick, duration, speed)) return;

    playback.orderIndex = j;
    timeline.globalTick = std::max<int64_t>(tick, 0);
    // playbackTime must follow globalTick, or the next advancePlayback would derive the old
    // position again and undo the jump. Resetting lastFrameTime keeps time from before the jump
    // out of the next step.
    playback.playbackTime = ticksToSeconds(timeline.globalTick);
    playback.lastFrameTime = clockSeconds();
    evaluateAtGlobalTick();
    soundtrackPlayer.syncToTime(playback.playbackTime, wasPlaying);
    timeline.playing = wasPlaying;
}

int64_t EditorApp::Runtime::snapTick(int64_t tick, bool bypassSnap) const
{
    return snapTickToFrame(tick, projectFrameTicks(document.project.settings.fps), timeline.snap && !bypassSnap);
}

// On false the outputs are left untouched, so callers set defaults first. revealObjectInTimeline
// ignores the result and relies on this.
bool EditorApp::Runtime::sceneClipRange(int sceneIndex, int64_t& startTick, int64_t& durationTicks, float& speed) const
{
    SceneClip clip;
    if (!sceneClip(document.project, sceneIndex, clip)) return false;
    startTick = clip.startTick;
    durationTicks = clip.durationTicks;
    speed = clip.speed;
    return true;
}

} // namespace kavro_engine
