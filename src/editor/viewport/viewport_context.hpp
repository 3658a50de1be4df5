#pragma once

// What the Viewport may reach for one call: the document, selection, UI and playback state it shows
// and edits, the picture the renderer drew the scene into, and the operations behind its toolbar and
// gizmos. The Viewport's host builds it on its stack, binds every slot and drops it when the panel
// returns.

#include "editor/core/editor_document_state.hpp"
#include "editor/core/editor_selection.hpp"
#include "editor/core/editor_ui_state.hpp"
#include "editor/core/timeline_state.hpp"

#include <imgui.h>

#include <cstdint>
#include <functional>

namespace kavro_engine {

struct ViewportContext {
    EditorDocumentState* document = nullptr;
    EditorSelection* selection = nullptr;
    EditorUiState* ui = nullptr;
    PlaybackState* playback = nullptr;
    bool editorMode = true; // false in playback, where the Viewport is the only panel

    // The picture the renderer draws the scene into (a GUI texture; 0 when there is none) and its
    // size in framebuffer pixels. The Viewport shows the part under its image rectangle.
    uint64_t sceneTexture = 0;
    ImVec2 sceneTextureSize{0.0f, 0.0f};
    std::function<void(float x, float y, float w, float h)> setViewportRect;

    // The toolbar.
    std::function<bool(const char* id)> iconButton;
    std::function<void()> requestScreenshot;
    std::function<void()> drawTimelineTransport;

    // Gizmo drags: one undo step each; a drag on an animated object keys the dragged transform.
    std::function<void()> pushUndoSnapshot;
    std::function<void()> keyframeTransform;
    std::function<void()> pencilTransformChanged;
    std::function<void(const char* message, bool log)> markChanged;
};

} // namespace kavro_engine
