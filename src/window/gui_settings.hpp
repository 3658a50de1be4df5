#pragma once

// The three settings the GUI context is created with. The editor's interface state holds one; the
// context keeps a pointer to layoutIniPath's text, so the record must outlive the context and the
// text must not change while it lives.

#include <string>

namespace kavro_engine {

struct GuiSettings {
    std::string layoutIniPath;     // Dear ImGui's layout file; empty: none
    std::string theme = "Default"; // file name under resources/themes without ".json"
    float uiScale = 1.0f;          // global font scale

    bool operator==(const GuiSettings&) const = default;
};

} // namespace kavro_engine
