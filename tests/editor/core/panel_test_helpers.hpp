#pragma once

// Helpers of the panel tests: pressing a widget of a named window the way keyboard activation does,
// and capturing the texts a frame draws.

#include "support/gui/gui_harness.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kavro_engine::test {

// The full name of the child window that `parent` began as `child`; empty when there is none.
inline std::string childWindowName(const char* parent, std::string_view child)
{
    const std::string prefix = std::string(parent) + "/" + std::string(child) + "_";
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (std::string_view(window->Name).starts_with(prefix)) return window->Name;
    }
    return {};
}

// Activates the item `label` of window `window` (a popup's or a child's full name) and draws enough
// frames for a button to report its press. preferInput turns a drag field into its text entry.
inline void activateItem(GuiHarness& gui, const char* window, const char* label, const std::function<void()>& draw,
                         bool preferInput = false)
{
    gui.frame([&] {
        if (ImGuiWindow* found = ImGui::FindWindowByName(window)) {
            ImGui::ActivateItemByID(found->GetID(label));
            if (preferInput) GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        }
        draw();
    });
    gui.frames(2, draw);
}

// The texts one frame draws. Dear ImGui's logging ends at the end of the first window that is not
// a child (a popup counts), and hands what it gathered to the clipboard; the clipboard hook keeps it,
// its lines ended with "\n" (Dear ImGui's log ends them with "\r\n" on Windows).
inline std::string capturedText(GuiHarness& gui, const std::function<void()>& draw)
{
    std::string text;
    ImGuiIO& io = gui.io();
    const auto previousSetter = io.SetClipboardTextFn;
    void* const previousData = io.ClipboardUserData;
    io.ClipboardUserData = &text;
    io.SetClipboardTextFn = [](void* data, const char* logged) { *static_cast<std::string*>(data) += logged; };
    gui.frame([&] {
        ImGui::LogToClipboard();
        draw();
        ImGui::LogFinish();
    });
    io.SetClipboardTextFn = previousSetter;
    io.ClipboardUserData = previousData;
    std::erase(text, '\r');
    return text;
}

// The id of a name field `label` showing item `owner`, below the id scope `seed` (a window's or a
// table's): the field scopes its id by the item and by the count of restores of its name.
inline ImGuiID nameFieldId(ImGuiID seed, std::string_view owner, const char* label, uint32_t restoreCount = 0)
{
    const ImGuiID ownerScope = ImHashStr(owner.data(), owner.size(), seed);
    const int count = static_cast<int>(restoreCount);
    return ImHashStr(label, 0, ImHashData(&count, sizeof(count), ownerScope));
}

inline bool windowIsOpen(const char* window)
{
    const ImGuiWindow* found = ImGui::FindWindowByName(window);
    return found && found->Active;
}

} // namespace kavro_engine::test
