#pragma once

// Records every text Dear ImGui draws with a font (labels, values, previews, plain text) with the
// rectangle the text takes and the rectangle it is clipped to, for checks that no text is cut by
// its own frame or its window. One recorder at a time; it records from construction to destruction.
//
// Dear ImGui draws its texts through ImDrawList::AddText; a program linked with the link options of
// kavro_text_recorder_link_options (see tests/CMakeLists.txt) routes those calls through the
// recorder first.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace kavro_engine::test {

struct RecordedText {
    std::string text;
    ImRect rect;                   // where the whole text would be drawn
    ImRect clip;                   // the draw list's clip rectangle, narrowed by the text's own clip
    ImGuiWindow* window = nullptr; // the window being drawn when the text was added
};

class TextRecorder {
public:
    TextRecorder();
    ~TextRecorder();
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;

    std::vector<RecordedText> texts;

private:
    ImGuiContext* context_ = nullptr;
};

} // namespace kavro_engine::test
