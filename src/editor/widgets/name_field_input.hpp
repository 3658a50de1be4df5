#pragma once

// The text input of a name field. Its widget id carries the item the field shows, so that a field
// showing another item is another widget: Dear ImGui then ends the edit under way (the text typed so
// far has already been written to the item it was typed for) and nothing typed afterwards reaches
// the item now shown until the user starts a new edit in it.

#include "editor/core/name_field.hpp"

#include <imgui.h>

#include <string_view>

namespace kavro_engine {

// Pushes the id scope of a field that shows item `itemId`.
template <std::size_t Bytes> void pushNameFieldScope(const NameField<Bytes>& field, std::string_view itemId)
{
    ImGui::PushID(itemId.data(), itemId.data() + itemId.size());
    ImGui::PushID(static_cast<int>(field.restoreCount));
}

inline void popNameFieldScope()
{
    ImGui::PopID();
    ImGui::PopID();
}

// True when the text changed and the edit belongs to `itemId` (the item the text was filled from).
template <std::size_t Bytes>
bool inputNameField(const char* label, NameField<Bytes>& field, std::string_view itemId,
                    ImGuiInputTextFlags flags = ImGuiInputTextFlags_None)
{
    pushNameFieldScope(field, itemId);
    const bool edited = ImGui::InputText(label, field.text.data(), field.text.size(), flags);
    popNameFieldScope();
    return edited && nameFieldOwnedBy(field, itemId);
}

} // namespace kavro_engine
