#pragma once

// Dear ImGui reports every item with an id it lays out (its rectangle, and its label where the
// widget has one) to these hooks while a context's TestEngineHookItems flag is set; the flag is off
// unless a test turns it on, so the program pays one test per item. The GUI tests record items to
// check a panel's layout.

#include <imgui.h>

struct ImGuiContext;
struct ImRect;

using KavroImGuiItemAddHook = void (*)(ImGuiContext* context, ImGuiID id, const ImRect& rect);
using KavroImGuiItemInfoHook = void (*)(ImGuiContext* context, ImGuiID id, const char* label);

// Null hooks (the default) ignore the reports.
void setKavroImGuiItemHooks(KavroImGuiItemAddHook add, KavroImGuiItemInfoHook info);
