// The headless Dear ImGui harness.

#include "support/gui/gui_harness.hpp"

#include <imgui_internal.h>

#include <cstdint>

namespace kavro_engine::test {

// The context must be current before GetIO, which works on the current one. Null file names keep
// Dear ImGui from reading or writing settings and log files, so one test's window layout cannot
// reach the next.
GuiHarness::GuiHarness(GuiHarnessOptions options) : options_(options)
{
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& guiIo = ImGui::GetIO();
    guiIo.IniFilename = nullptr;
    guiIo.LogFilename = nullptr;
    guiIo.DisplaySize = options_.displaySize;
    guiIo.DeltaTime = options_.deltaTime;
    rebuildFonts();
}

GuiHarness::~GuiHarness()
{
    // A test that stops between beginFrame and endFrame leaves a frame open, which is closed
    // before the context goes. EndFrame acts on the current context, hence the check that it is
    // this one.
    if (ImGui::GetCurrentContext() == context_ && context_->WithinFrameScope) ImGui::EndFrame();
    ImGui::DestroyContext(context_);
}

ImGuiIO& GuiHarness::io() const
{
    return ImGui::GetIO();
}

void GuiHarness::rebuildFonts()
{
    ImGuiIO& guiIo = ImGui::GetIO();
    // The default font is added only to an empty atlas, so fonts a test has loaded are kept.
    if (guiIo.Fonts->Fonts.empty()) guiIo.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    guiIo.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // Any non-null id: nothing samples the atlas without a renderer.
    guiIo.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
}

void GuiHarness::beginFrame()
{
    ImGui::SetCurrentContext(context_);
    ImGuiIO& guiIo = ImGui::GetIO();
    // Set again for each frame, so a value a test writes into io directly does not last; NewFrame
    // also needs a built atlas.
    guiIo.DisplaySize = options_.displaySize;
    guiIo.DeltaTime = options_.deltaTime;
    if (!guiIo.Fonts->IsBuilt()) rebuildFonts();
    ImGui::NewFrame();
}

void GuiHarness::endFrame()
{
    ImGui::Render();
}

void GuiHarness::frame(const std::function<void()>& draw)
{
    beginFrame();
    if (draw) draw();
    endFrame();
}

void GuiHarness::frames(int count, const std::function<void()>& draw)
{
    for (int i = 0; i < count; ++i)
        frame(draw);
}

void GuiHarness::mouseMove(ImVec2 position)
{
    io().AddMousePosEvent(position.x, position.y);
}

void GuiHarness::mouseDown(ImGuiMouseButton button)
{
    io().AddMouseButtonEvent(button, true);
}

void GuiHarness::mouseUp(ImGuiMouseButton button)
{
    io().AddMouseButtonEvent(button, false);
}

void GuiHarness::click(ImVec2 position, ImGuiMouseButton button)
{
    mouseMove(position);
    mouseDown(button);
    mouseUp(button);
}

void GuiHarness::wheel(float y, float x)
{
    // Dear ImGui takes x first, the reverse of this method's order.
    io().AddMouseWheelEvent(x, y);
}

void GuiHarness::setModifiers(ImGuiKeyChord mods, bool down)
{
    const ImGuiKey modifierKeys[] = {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super};
    for (ImGuiKey modifier : modifierKeys) {
        // Modifiers outside mods are left as they are, so one already held stays down.
        if ((mods & modifier) != 0) io().AddKeyEvent(modifier, down);
    }
}

void GuiHarness::keyPress(ImGuiKey key, ImGuiKeyChord mods)
{
    // Events keep their queue order, so the modifiers are down before the key and are released
    // after it.
    setModifiers(mods, true);
    keyDown(key);
    keyUp(key);
    setModifiers(mods, false);
}

void GuiHarness::keyDown(ImGuiKey key)
{
    io().AddKeyEvent(key, true);
}

void GuiHarness::keyUp(ImGuiKey key)
{
    io().AddKeyEvent(key, false);
}

void GuiHarness::typeText(const char* utf8)
{
    io().AddInputCharactersUTF8(utf8);
}

} // namespace kavro_engine::test
