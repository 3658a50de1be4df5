#pragma once

// The colour of a style slot of the current Dear ImGui style, as the Timeline's views draw it.

#include <imgui.h>

namespace kavro_engine {

inline ImU32 styleColor(ImGuiCol colour)
{
    return ImGui::GetColorU32(colour);
}

} // namespace kavro_engine
