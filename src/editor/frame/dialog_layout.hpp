#pragma once

// Placement and button sizes shared by the editor's modal dialogs.

#include <imgui.h>

#include <initializer_list>

namespace kavro_engine {

// Centres the popup on the main viewport when it first shows, and opens it.
void openCenteredPopup(const char* name);
// How a modal popup's frame went: its body is to be drawn (and EndPopup called), it did not show,
// or its close button ended it this frame.
enum class ModalFrame { Shown, NotShown, Closed };
// Begins the always-auto-resizing modal popup, with a close button when asked.
ModalFrame beginModal(const char* name, bool withCloseButton);
// One width for a row of buttons: the widest label, its frame padding on both sides and a margin.
float dialogButtonWidth(std::initializer_list<const char*> labels);

} // namespace kavro_engine
