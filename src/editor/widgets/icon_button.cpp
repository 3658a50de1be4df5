// The vector-drawn icon buttons.

#include "editor/widgets/icon_button.hpp"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace kavro_engine {

namespace {

// Turns an icon kind into filled triangles, rectangles, lines and arcs on an ImGui draw list. The
// button function reserves a square item, then passes that item's rectangle to the glyph
// dispatcher, which works out the centre and height and picks a shape helper. Offsets and lengths
// are fractions of the height, so a glyph scales with its rectangle, while the line thickness
// stays fixed in pixels. The helpers keep no state and leave input to the button.
constexpr float kIconLineThickness = 1.7f;

void drawTriangle(ImDrawList* drawList, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 colour)
{
    drawList->AddTriangleFilled(a, b, c, colour);
}

// Previous and Next: a bar behind the apex of one triangle; s is -1 or +1.
void drawStepGlyph(ImDrawList* drawList, float cx, float cy, float h, float s, ImU32 colour)
{
    // Multiplying each horizontal offset by s mirrors the glyph around cx. With h = 20 and s = 1
    // the bar is at cx + 4.4, the tip at cx + 5.2 and the base at cx - 3.2; s = -1 flips all three
    // signs.
    const float barX = cx + 0.22f * s * h;
    drawList->AddLine(ImVec2(barX, cy - 0.27f * h), ImVec2(barX, cy + 0.27f * h), colour, kIconLineThickness);
    const float baseX = cx - 0.16f * s * h;
    drawTriangle(drawList, ImVec2(cx + 0.26f * s * h, cy), ImVec2(baseX, cy - 0.27f * h), ImVec2(baseX, cy + 0.27f * h),
                 colour);
}

// PreviousScene and NextScene: two triangles one behind the other.
void drawSceneStepGlyph(ImDrawList* drawList, float cx, float cy, float h, float s, ImU32 colour)
{
    // Each triangle is about 0.38h long but the two are only 0.27h apart, so the front one's base
    // overlaps the rear one's tip.
    for (const float x : {cx - 0.11f * s * h, cx + 0.16f * s * h}) {
        const float baseX = x - 0.1584f * s * h;
        drawTriangle(drawList, ImVec2(x + 0.22f * s * h, cy), ImVec2(baseX, cy - 0.22f * h),
                     ImVec2(baseX, cy + 0.22f * h), colour);
    }
}

void drawExpandGlyph(ImDrawList* drawList, ImVec2 min, ImVec2 max, float h, ImU32 colour)
{
    const float inset = 0.2f * h;
    const float length = 0.17f * h;
    const float left = min.x + inset;
    const float right = max.x - inset;
    const float top = min.y + inset;
    const float bottom = max.y - inset;
    struct Corner {
        float x, y, dx, dy;
    };
    // dx and dy point from each corner towards the middle, so one loop draws all four brackets. At
    // h = 20 a bracket starts 4 pixels in and its arms are 3.4 long.
    const Corner corners[] = {
        {left, top, 1.0f, 1.0f}, {right, top, -1.0f, 1.0f}, {left, bottom, 1.0f, -1.0f}, {right, bottom, -1.0f, -1.0f}};
    for (const Corner& corner : corners) {
        drawList->AddLine(ImVec2(corner.x, corner.y), ImVec2(corner.x + corner.dx * length, corner.y), colour,
                          kIconLineThickness);
        drawList->AddLine(ImVec2(corner.x, corner.y), ImVec2(corner.x, corner.y + corner.dy * length), colour,
                          kIconLineThickness);
    }
}

void drawLockGlyph(ImDrawList* drawList, float cx, float cy, float h, ImU32 colour)
{
    const float radius = 0.25f * h;
    const ImVec2 centre(cx, cy);
    // Angles are in radians and grow clockwise on screen, as y points down. The two arcs overlap
    // slightly at both ends, so together they close the ring.
    drawList->PathArcTo(centre, radius, -0.85f, 2.35f, 16);
    drawList->PathStroke(colour, ImDrawFlags_None, kIconLineThickness);
    drawList->PathArcTo(centre, radius, 2.3f, 5.5f, 16);
    drawList->PathStroke(colour, ImDrawFlags_None, kIconLineThickness);
    // The arrowhead sits on the first arc's start, so this angle must match the one given to
    // PathArcTo. The second head uses negated offsets, which gives the same shape turned by half a
    // turn.
    const ImVec2 p(cx + radius * std::cos(-0.85f), cy + radius * std::sin(-0.85f));
    drawTriangle(drawList, p, ImVec2(p.x - 0.15f * h, p.y - 0.02f * h), ImVec2(p.x - 0.02f * h, p.y + 0.15f * h),
                 colour);
    const ImVec2 q(cx + radius * std::cos(2.3f), cy + radius * std::sin(2.3f));
    drawTriangle(drawList, q, ImVec2(q.x + 0.15f * h, q.y + 0.02f * h), ImVec2(q.x + 0.02f * h, q.y - 0.15f * h),
                 colour);
}

void drawPadlockGlyph(ImDrawList* drawList, float cx, float cy, float h, bool locked, ImU32 colour)
{
    drawList->AddRectFilled(ImVec2(cx - 0.2f * h, cy - 0.01f * h), ImVec2(cx + 0.2f * h, cy + 0.25f * h), colour,
                            0.04f * h);
    // Unlocked moves the shackle sideways by 0.06h, so its right end lies at 0.22h, just past the
    // body's edge at 0.2h.
    const float shackleX = locked ? cx : cx + 0.06f * h;
    const float pi = std::numbers::pi_v<float>;
    // From pi to 2 pi is the upper half circle, because y grows downwards. Its centre lies on the
    // body's top edge, so the ends meet the body.
    drawList->PathArcTo(ImVec2(shackleX, cy - 0.01f * h), 0.16f * h, pi, 2.0f * pi, 10);
    drawList->PathStroke(colour, ImDrawFlags_None, kIconLineThickness);
}

} // namespace

void drawIconGlyph(ImDrawList* drawList, ImVec2 min, ImVec2 max, IconKind kind, ImU32 colour)
{
    const float h = max.y - min.y;
    const float cx = (min.x + max.x) * 0.5f;
    const float cy = (min.y + max.y) * 0.5f;
    switch (kind) {
    case IconKind::Play:
        drawTriangle(drawList, ImVec2(cx - 0.18f * h, cy - 0.28f * h), ImVec2(cx - 0.18f * h, cy + 0.28f * h),
                     ImVec2(cx + 0.28f * h, cy), colour);
        return;
    case IconKind::Pause:
        drawList->AddRectFilled(ImVec2(cx - 0.22f * h, cy - 0.28f * h), ImVec2(cx - 0.06f * h, cy + 0.28f * h), colour);
        drawList->AddRectFilled(ImVec2(cx + 0.06f * h, cy - 0.28f * h), ImVec2(cx + 0.22f * h, cy + 0.28f * h), colour);
        return;
    case IconKind::First:
        drawList->AddLine(ImVec2(cx + 0.22f * h, cy - 0.28f * h), ImVec2(cx + 0.22f * h, cy + 0.28f * h), colour,
                          kIconLineThickness);
        drawTriangle(drawList, ImVec2(cx - 0.24f * h, cy), ImVec2(cx + 0.12f * h, cy + 0.27f * h),
                     ImVec2(cx + 0.12f * h, cy - 0.27f * h), colour);
        return;
    case IconKind::Previous: drawStepGlyph(drawList, cx, cy, h, -1.0f, colour); return;
    case IconKind::Next: drawStepGlyph(drawList, cx, cy, h, 1.0f, colour); return;
    case IconKind::PreviousScene: drawSceneStepGlyph(drawList, cx, cy, h, -1.0f, colour); return;
    case IconKind::NextScene: drawSceneStepGlyph(drawList, cx, cy, h, 1.0f, colour); return;
    case IconKind::Lock: drawLockGlyph(drawList, cx, cy, h, colour); return;
    case IconKind::ScaleLocked: drawPadlockGlyph(drawList, cx, cy, h, true, colour); return;
    case IconKind::ScaleUnlocked: drawPadlockGlyph(drawList, cx, cy, h, false, colour); return;
    // Expand leaves the switch instead of returning, so it shares the drawing below with values
    // that match no case.
    case IconKind::Expand: break;
    }
    drawExpandGlyph(drawList, min, max, h, colour);
}

bool drawIconButton(const char* id, IconKind kind)
{
    const float h = ImGui::GetFrameHeight();
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(h, h));
    // The alpha is forced to 1 and the plain conversion ignores the style's global alpha, so the
    // glyph stays opaque even where text is faded.
    ImVec4 text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    text.w = 1.0f;
    drawIconGlyph(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), kind,
                  ImGui::ColorConvertFloat4ToU32(text));
    return pressed;
}

} // namespace kavro_engine
