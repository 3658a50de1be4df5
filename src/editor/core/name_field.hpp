#pragma once

// The text of a name field together with the item it was filled from. A field writes its text only
// to that item: when the field comes to show another item, the edit under way ends, and the text
// typed so far stays with the item it was typed for.

#include "document/text_utils.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_engine {

template <std::size_t Bytes> struct NameField {
    std::array<char, Bytes> text{}; // NUL-terminated
    std::string ownerId;            // the item the text was filled from; empty: none
    // Counts restores of the owner's name from outside the field (undo, redo): the field's widget id
    // carries it, so that an edit under way ends instead of typing over the restored name.
    uint32_t restoreCount = 0;
};

// Shows item `itemId` with its name: the text becomes the name, cut at a whole character. Filling the
// field again with the text it holds changes nothing.
template <std::size_t Bytes>
void showInNameField(NameField<Bytes>& field, std::string_view itemId, std::string_view name)
{
    fillNameBuffer(field.text, name);
    if (field.ownerId != itemId) field.ownerId = std::string(itemId);
}

// Shows no item: empty text, no owner.
template <std::size_t Bytes> void clearNameField(NameField<Bytes>& field)
{
    showInNameField(field, {}, {});
}

// Whether an edit of the field's text belongs to `itemId`: the text was filled from that item. An
// empty id owns nothing.
template <std::size_t Bytes> bool nameFieldOwnedBy(const NameField<Bytes>& field, std::string_view itemId)
{
    return !itemId.empty() && field.ownerId == itemId;
}

// The owner's name was replaced from outside the field: an edit under way must not continue.
template <std::size_t Bytes> void noteNameRestored(NameField<Bytes>& field)
{
    ++field.restoreCount;
}

template <std::size_t Bytes> std::string nameFieldText(const NameField<Bytes>& field)
{
    return std::string(field.text.data());
}

} // namespace kavro_engine
