// The item hooks Dear ImGui calls when built with IMGUI_ENABLE_TEST_ENGINE, forwarded to the hooks a
// test installs.

#include "imgui_item_hooks.hpp"

#include <imgui_internal.h>

namespace {

KavroImGuiItemAddHook gAddHook = nullptr;
KavroImGuiItemInfoHook gInfoHook = nullptr;

} // namespace

void setKavroImGuiItemHooks(KavroImGuiItemAddHook add, KavroImGuiItemInfoHook info)
{
    gAddHook = add;
    gInfoHook = info;
}

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* item_data)
{
    // The whole item, label included, where Dear ImGui says so; bb is only the part navigation uses.
    if (gAddHook) gAddHook(ctx, id, item_data ? item_data->Rect : bb);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags)
{
    if (gInfoHook) gInfoHook(ctx, id, label);
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID)
{
    return nullptr;
}
