#pragma once

// The benchmarks' GUI context: a context of its own with a built font atlas, a fixed display size
// and time step, and no ini file.

#include <imgui.h>

class BenchGui {
public:
    explicit BenchGui(ImVec2 displaySize)
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = displaySize;
        io.DeltaTime = 1.0f / 60.0f;
        // As the Vulkan back end does: dense rows pass 64k vertices in one draw list.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~BenchGui() { ImGui::DestroyContext(context_); }
    BenchGui(const BenchGui&) = delete;
    BenchGui& operator=(const BenchGui&) = delete;

private:
    ImGuiContext* context_ = nullptr;
};
