#pragma once

// Records the items Dear ImGui lays out (every item with an id: buttons, fields, headers, tabs,
// child windows) with their rectangles, windows and labels, for layout checks on whole panels.
// One recorder at a time; it records from construction to destruction, on the context current
// then.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace kavro_engine::test {

struct RecordedItem {
    ImGuiID id = 0;
    ImRect rect;                   // label included
    ImGuiWindow* window = nullptr; // the window the item was laid out in
    std::string label;             // empty for items without one
};

class ItemRecorder {
public:
    ItemRecorder();
    ~ItemRecorder();
    ItemRecorder(const ItemRecorder&) = delete;
    ItemRecorder& operator=(const ItemRecorder&) = delete;

    std::vector<RecordedItem> items;

private:
    ImGuiContext* context_ = nullptr;
};

} // namespace kavro_engine::test
