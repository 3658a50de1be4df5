#pragma once

// What the panels are told about a preset's (or the draft's) preview: its mesh once generated, the
// progress of the job making it, and the names it is shown with.

#include <string>

namespace kavro_engine {

struct PreviewMesh;

struct PresetBrowserPreview {
    const PreviewMesh* mesh = nullptr; // the stored result, valid within the frame; null when none
    bool running = false;              // a preview job is queued or running
    bool indeterminate = false;        // the job reports no fraction
    float fraction = 0.0f;             // 0..1
    std::string stage;
    std::string detail;
    std::string error; // empty when none
    std::string displayName;
    std::string generatorId;
    bool flipY = false;    // text previews are shown with the vertical axis flipped
    bool outdated = false; // the draft's preview no longer matches the draft; never set for a preset
};

} // namespace kavro_engine
