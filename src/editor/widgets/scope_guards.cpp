// The scope guards and the header colours.

#include "editor/widgets/scope_guards.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace kavro_engine {

namespace {

void popClipWhenPushed(bool clipPushed)
{
    if (clipPushed) ImGui::PopClipRect();
}

ImVec4 brighter(ImVec4 colour, float amount)
{
    return ImVec4(std::min(colour.x + amount, 1.0f), std::min(colour.y + amount, 1.0f),
                  std::min(colour.z + amount, 1.0f), colour.w);
}

} // namespace

void ScopedWindow::pushWindowClip(bool& clipPushed, bool visible)
{
    clipPushed = false;
    if (!visible) return;
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    if (!window) return;
    // The window below its title and menu bars, edge to edge (padding included, scrollbars left
    // out), clipped by what holds it (the display, or a child's parent). Begin's own clip rectangle
    // stops inside the padding, so it is not intersected with; scrolled content never reaches the
    // title bar.
    ImRect clip = window->InnerRect;
    clip.ClipWithFull(window->OuterRectClipped);
    ImGui::PushClipRect(clip.Min, clip.Max, false);
    clipPushed = true;
}

ScopedWindow::ScopedWindow(bool isVisible) : visible(isVisible)
{
    pushWindowClip(clipPushed, visible);
}

ScopedWindow::~ScopedWindow()
{
    popClipWhenPushed(clipPushed);
    ImGui::End();
}

ScopedChild::ScopedChild(bool isVisible) : visible(isVisible)
{
    ScopedWindow::pushWindowClip(clipPushed, visible);
}

ScopedChild::~ScopedChild()
{
    popClipWhenPushed(clipPushed);
    ImGui::EndChild();
}

ScopedPopup::ScopedPopup(bool isOpen) : open(isOpen)
{
    ScopedWindow::pushWindowClip(clipPushed, open);
}

ScopedPopup::~ScopedPopup()
{
    popClipWhenPushed(clipPushed);
    if (open) ImGui::EndPopup();
}

ImVec4 hoveredHeaderColor(ImVec4 colour)
{
    return brighter(colour, 0.08f);
}

ImVec4 activeHeaderColor(ImVec4 colour)
{
    return brighter(colour, 0.16f);
}

ScopedHeaderColors pushHeaderColors(ImVec4 colour)
{
    ImGui::PushStyleColor(ImGuiCol_Header, colour);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, hoveredHeaderColor(colour));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, activeHeaderColor(colour));
    return {};
}

void popHeaderColors()
{
    ImGui::PopStyleColor(3);
}

} // namespace kavro_engine
