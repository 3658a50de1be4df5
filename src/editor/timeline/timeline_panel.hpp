#pragma once

// The Timeline window: the transport bar over the dopesheet, the soundtrack strip and the curve
// editor. The runtime builds a TimelinePanelContext on its stack for each call; the panel reads the
// state through its pointers and acts only through its callbacks.

#include "document/project_records.hpp"
#include "editor/core/editor_selection.hpp"
#include "editor/core/editor_ui_state.hpp"
#include "editor/core/timeline_state.hpp"
#include "editor/widgets/icon_button.hpp"

#include <cstdint>
#include <functional>

namespace kavro_engine {

enum class TimelineToolbarAction : int32_t {
    PlayPause = 0,
    PreviousFrame = 1,
    NextFrame = 2,
    FirstFrame = 3,
    PreviousScene = 4,
    NextScene = 5,
};

// The icon of a toolbar action; any value outside the list draws Play.
IconKind timelineToolbarIcon(TimelineToolbarAction action, bool playing);

// Built per call; the callbacks capture only the runtime and are released in reverse order.
struct TimelinePanelContext {
    const Project* project = nullptr;
    EditorSelection* selection = nullptr;
    TimelineState* timeline = nullptr;
    EditorUiState* ui = nullptr;

    std::function<bool(const char* id, TimelineToolbarAction action)> toolbarButton;
    std::function<bool()> hasSceneSelection;
    std::function<void(int frames)> stepFrames;
    std::function<void()> seekToStart;
    std::function<void(int direction)> jumpScene;
    std::function<void()> evaluateAtGlobalTick;
    std::function<bool()> hasCurveSelection;
    std::function<void()> drawDopesheet;
    std::function<void()> drawAudioVisualizer;
    std::function<void()> drawCurveEditor;
};

// The Timeline's heights, from the GUI's metrics (so they follow the UI scale). The dopesheet keeps
// its ruler, clip row and four rows; a selected curve's plot is 250 pixels high where there is room
// and no lower than its minimum where not.
float dopesheetMinimumHeight();
float curveEditorHeaderHeight();
float curvePlotMinimumHeight();
// The Timeline window at its smallest: title bar, transport bar, dopesheet toolbar and dopesheet;
// what lies below (curve editor, soundtrack strip) scrolls inside the window.
float timelineMinimumHeight();
// The dopesheet's height out of the height left below its toolbar: what the curve editor (with its
// plot at full height) or the soundtrack strip leaves, never below the dopesheet's minimum.
float dopesheetHeight(float available, bool curveSelected, bool soundtrackStrip);
// The curve plot's height out of the height left below its header.
float curvePlotHeight(float available);

// The "Timeline" window with its four parts stacked.
void drawTimelinePanel(TimelinePanelContext& ctx);
// Play, frame and scene steps, the status line and the project scrubber, in the current window.
void drawTimelineTransportBar(TimelinePanelContext& ctx);

} // namespace kavro_engine
