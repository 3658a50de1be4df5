#pragma once

// The rectangle of the target that one scene draw fills, with the editor viewport's zoom and pan.

namespace kavro_engine {

struct ViewportRect {
    float x = 0.0f;      // left edge, framebuffer pixels
    float y = 0.0f;      // top edge, framebuffer pixels
    float width = 0.0f;  // pixels
    float height = 0.0f; // pixels
    bool valid = false;  // width > 0 and height > 0
    float zoom = 1.0f;   // editor zoom; the draw clamps it to 1..8
    float panX = 0.0f;   // pixels, already scaled to the framebuffer
    float panY = 0.0f;
};

} // namespace kavro_engine
