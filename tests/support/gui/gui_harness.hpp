#pragma once

// The one headless Dear ImGui harness of the GUI tests: a context of its own with a built font
// atlas (the built-in font), a fixed display size and a fixed time step, no ini file, no platform
// or renderer backend, and synthetic mouse, keyboard and wheel input.
//
// Input goes through Dear ImGui's event queue, which spreads a press and a release of the same
// button or key over two frames; queue the input, then step enough frames (a click or a key press
// needs two). A window takes input from its second frame on. Typical use:
//
// clang-format off
//     GuiHarness gui;
//     ImVec2 button;
//     auto draw = [&] {
//         ImGui::Begin("Panel");
//         ImGui::Button("Save");
//         button = ImGui::GetItemRectMin();
//         ImGui::End();
//     };
//     gui.frames(2, draw);                           // a new window is hidden in its first frame
//     gui.click(ImVec2(button.x + 4, button.y + 4)); // move, press, release
//     gui.frames(3, draw);                           // the click lands in one of these frames
// clang-format on
//
// One harness at a time: it makes its context current on construction and destroys it (restoring
// no context) on destruction.

#include <imgui.h>

#include <functional>

namespace kavro_engine::test {

struct GuiHarnessOptions {
    ImVec2 displaySize{1280.0f, 720.0f};
    float deltaTime = 1.0f / 60.0f; // seconds per frame
};

class GuiHarness {
public:
    explicit GuiHarness(GuiHarnessOptions options = {});
    ~GuiHarness();
    GuiHarness(const GuiHarness&) = delete;
    GuiHarness& operator=(const GuiHarness&) = delete;

    ImGuiContext* context() const { return context_; }
    ImGuiIO& io() const;

    // NewFrame with the fixed size and step; endFrame ends it with ImGui::Render.
    void beginFrame();
    void endFrame();
    // beginFrame, draw, endFrame.
    void frame(const std::function<void()>& draw);
    void frames(int count, const std::function<void()>& draw);
    // Builds the atlas again after fonts were added or the atlas was cleared (loadUiFonts).
    void rebuildFonts();

    void mouseMove(ImVec2 position);
    void mouseDown(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void mouseUp(ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Move, press and release.
    void click(ImVec2 position, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Wheel steps: positive y scrolls up, positive x to the left.
    void wheel(float y, float x = 0.0f);
    // Modifiers held (ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super), the key pressed
    // and released, the modifiers let go.
    void keyPress(ImGuiKey key, ImGuiKeyChord mods = ImGuiMod_None);
    void keyDown(ImGuiKey key);
    void keyUp(ImGuiKey key);
    void typeText(const char* utf8);

private:
    void setModifiers(ImGuiKeyChord mods, bool down);

    ImGuiContext* context_ = nullptr;
    GuiHarnessOptions options_;
};

} // namespace kavro_engine::test
