// The item recorder, on Dear ImGui's item hooks.

#include "support/gui/item_recorder.hpp"

#include "imgui_item_hooks.hpp"

namespace kavro_engine::test {

namespace {

// The hooks are plain functions without a user pointer, so they find the live recorder and its
// context through these two.
ItemRecorder* gRecorder = nullptr;
ImGuiContext* gContext = nullptr;

void addItem(ImGuiContext* context, ImGuiID id, const ImRect& rect)
{
    if (!gRecorder || context != gContext) return;
    gRecorder->items.push_back(RecordedItem{id, rect, context->CurrentWindow, {}});
}

void itemInfo(ImGuiContext* context, ImGuiID id, const char* label)
{
    // Searching from the newest item matters because items gathers several frames: an id recorded
    // in two frames gets the label on its latest entry.
    if (!gRecorder || context != gContext || !label) return;
    // The info follows the item it names.
    for (auto it = gRecorder->items.rbegin(); it != gRecorder->items.rend(); ++it) {
        if (it->id != id) continue;
        it->label = label;
        return;
    }
}

} // namespace

ItemRecorder::ItemRecorder() : context_(ImGui::GetCurrentContext())
{
    gRecorder = this;
    gContext = context_;
    // Dear ImGui calls the item hooks only while this flag is set. A context must be current at
    // construction, and it must outlive the recorder, whose destructor clears the flag.
    context_->TestEngineHookItems = true;
    setKavroImGuiItemHooks(addItem, itemInfo);
}

ItemRecorder::~ItemRecorder()
{
    setKavroImGuiItemHooks(nullptr, nullptr);
    context_->TestEngineHookItems = false;
    gRecorder = nullptr;
    gContext = nullptr;
}

} // namespace kavro_engine::test
