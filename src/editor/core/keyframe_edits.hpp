#pragma once

// Pure pieces of keyframe editing: the current value of an animatable property as four floats,
// writing a key at a tick into a sorted key list, tangent modes, and removing a set of selected keys.

#include "animation/scene_content_evaluation.hpp"
#include "document/scene_records.hpp"
#include "editor/core/editor_selection.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// One copied key: the track's target id and property, the key's tick relative to the earliest copied.
struct KeyframeClipboardEntry {
    std::string targetId;
    AnimatedProperty property = AnimatedProperty::Position;
    Keyframe keyframe;
};

// The scene-content clipboard; each copy fills only what it copies.
struct SceneContentClipboard {
    std::optional<SceneBackground> background;
    std::optional<SceneHand> hand;
    std::optional<SceneCamera> camera;
    std::vector<SceneContentTrack> tracks; // with the ids they had in the source scene
};

// Object properties 0-8 read from the object; `sceneTime` serves draw_progress.
KeyframeValue objectPropertyValue(const SceneObject& object, AnimatedProperty property, float sceneTime);
// Visual-layer properties 9-32; any other property gives zeros.
KeyframeValue visualLayerPropertyValue(const SceneVisualLayer& layer, AnimatedProperty property);
// Hand and camera values of a content state; a property a target lacks gives zeros.
KeyframeValue sceneContentPropertyValue(const SceneContentState& content, SceneContentTarget target,
                                        SceneContentProperty property);

// A new editor key: linear in and out, zero tangents, auto mode.
Keyframe makeEditorKeyframe(int64_t tick, const KeyframeValue& value);
// The first key at `tick` gets `value` (keeping its interpolation, tangents and mode); otherwise a
// new editor key goes in at its sorted place. The list stays sorted by tick.
void writeKeyframeValue(std::vector<Keyframe>& keys, int64_t tick, const KeyframeValue& value);
// The first key at `tick` is replaced whole (its tick kept); otherwise a copy goes in at its place.
void writeWholeKeyframe(std::vector<Keyframe>& keys, int64_t tick, const Keyframe& key);
// The first key at `tick`, or null.
Keyframe* keyframeAtTick(std::vector<Keyframe>& keys, int64_t tick);

// Sets key `index`'s tangent mode; "auto" and "aligned" recompute that component's tangents.
void applyTangentMode(std::vector<Keyframe>& keys, std::size_t index, TangentMode mode, std::size_t component);

// Removes from the tracks every key whose (track id, tick) is selected; the rest keep their order.
void removeSelectedKeyframes(std::vector<TimelineTrack>& tracks, const std::vector<SelectedKeyframe>& selected);

} // namespace kavro_engine
