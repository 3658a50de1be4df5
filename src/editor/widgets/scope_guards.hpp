#pragma once

// Scope guards of the interface: each is created right after the GUI call that opened a scope and
// closes that scope when it goes out of scope, so early returns and exceptions never unbalance the
// GUI's stacks. The window, child and popup guards also widen the clip rectangle of their contents
// to the window's edges below its title bar, so panels can draw edge to edge.

#include <imgui.h>

namespace kavro_engine {

class ScopedWindow {
public:
    // `visible` is what ImGui::Begin returned; End is called on destruction in every case.
    explicit ScopedWindow(bool visible);
    ~ScopedWindow();
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;

    // While visible, pushes the current window's rectangle below its title and menu bars (padding
    // included, scrollbars left out), clipped by what holds the window.
    static void pushWindowClip(bool& clipPushed, bool visible);

    bool visible = false;
    bool clipPushed = false;
};

class ScopedChild {
public:
    explicit ScopedChild(bool visible); // what ImGui::BeginChild returned
    ~ScopedChild();
    ScopedChild(const ScopedChild&) = delete;
    ScopedChild& operator=(const ScopedChild&) = delete;

    bool visible = false;
    bool clipPushed = false;
};

class ScopedPopup {
public:
    explicit ScopedPopup(bool open); // what BeginPopup or BeginPopupModal returned
    ~ScopedPopup();
    ScopedPopup(const ScopedPopup&) = delete;
    ScopedPopup& operator=(const ScopedPopup&) = delete;

    bool open = false;
    bool clipPushed = false;
};

// The guards below hold nothing: each undoes one push or begin made just before it.
class ScopedDisabled {
public:
    ScopedDisabled() = default;
    ~ScopedDisabled() { ImGui::EndDisabled(); }
    ScopedDisabled(const ScopedDisabled&) = delete;
    ScopedDisabled& operator=(const ScopedDisabled&) = delete;
};

class ScopedId {
public:
    ScopedId() = default;
    ~ScopedId() { ImGui::PopID(); }
    ScopedId(const ScopedId&) = delete;
    ScopedId& operator=(const ScopedId&) = delete;
};

class ScopedStyleColor {
public:
    ScopedStyleColor() = default;
    ~ScopedStyleColor() { ImGui::PopStyleColor(1); }
    ScopedStyleColor(const ScopedStyleColor&) = delete;
    ScopedStyleColor& operator=(const ScopedStyleColor&) = delete;
};

class ScopedStyleVar {
public:
    ScopedStyleVar() = default;
    ~ScopedStyleVar() { ImGui::PopStyleVar(1); }
    ScopedStyleVar(const ScopedStyleVar&) = delete;
    ScopedStyleVar& operator=(const ScopedStyleVar&) = delete;
};

class ScopedFont {
public:
    ScopedFont() = default;
    ~ScopedFont() { ImGui::PopFont(); }
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;
};

class ScopedItemWidth {
public:
    ScopedItemWidth() = default;
    ~ScopedItemWidth() { ImGui::PopItemWidth(); }
    ScopedItemWidth(const ScopedItemWidth&) = delete;
    ScopedItemWidth& operator=(const ScopedItemWidth&) = delete;
};

void popHeaderColors();

class ScopedHeaderColors {
public:
    ScopedHeaderColors() = default;
    ~ScopedHeaderColors() { popHeaderColors(); }
    ScopedHeaderColors(const ScopedHeaderColors&) = delete;
    ScopedHeaderColors& operator=(const ScopedHeaderColors&) = delete;
};

// Pushes the header colour and its hovered (+0.08 per channel) and active (+0.16) forms, each
// channel at most 1, alpha kept; the returned guard pops the three.
[[nodiscard]] ScopedHeaderColors pushHeaderColors(ImVec4 colour);

// The hovered and active header colours of a colour, as pushHeaderColors pushes them.
ImVec4 hoveredHeaderColor(ImVec4 colour);
ImVec4 activeHeaderColor(ImVec4 colour);

} // namespace kavro_engine
