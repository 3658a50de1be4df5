// Placement and button sizes of the modal dialogs.

#include "editor/frame/dialog_layout.hpp"

#include "editor/core/editor_constants.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

constexpr float kDialogButtonExtraWidth = 12.0f; // beyond the widest label and its frame padding

} // namespace

void openCenteredPopup(const char* name)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 centre(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f);
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::OpenPopup(name);
}

ModalFrame beginModal(const char* name, bool withCloseButton)
{
    // BeginPopupModal also clears the open flag of a popup that is not open at all; only a popup
    // that was open before the call can have been closed by its button.
    const bool wasOpen = ImGui::IsPopupOpen(name);
    bool open = true;
    if (ImGui::BeginPopupModal(name, withCloseButton ? &open : nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return ModalFrame::Shown;
    return wasOpen && !open ? ModalFrame::Closed : ModalFrame::NotShown;
}

float dialogButtonWidth(std::initializer_list<const char*> labels)
{
    float widest = 0.0f;
    for (const char* label : labels)
        widest = std::max(widest, ImGui::CalcTextSize(label).x);
    return widest + 2.0f * ImGui::GetStyle().FramePadding.x + kDialogButtonExtraWidth;
}

} // namespace kavro_engine
