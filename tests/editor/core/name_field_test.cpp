// A name field's text and its owner: an edit belongs only to the item the text was filled from.

#include "editor/core/name_field.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavro_engine {
namespace {

TEST(NameField, AnEditBelongsOnlyToTheItemTheTextWasFilledFrom)
{
    NameField<8> field;
    EXPECT_FALSE(nameFieldOwnedBy(field, ""));
    EXPECT_FALSE(nameFieldOwnedBy(field, "model"));

    showInNameField(field, "model", "Model");
    EXPECT_EQ(nameFieldText(field), "Model");
    EXPECT_TRUE(nameFieldOwnedBy(field, "model"));
    EXPECT_FALSE(nameFieldOwnedBy(field, "drawing"));

    // The selection moves on (playback, undo, a command): the field shows the next item, and text
    // typed for the first item is no longer anyone's.
    showInNameField(field, "drawing", "Drawing long");
    EXPECT_EQ(nameFieldText(field), "Drawing"); // seven bytes and the terminator
    EXPECT_FALSE(nameFieldOwnedBy(field, "model"));
    EXPECT_TRUE(nameFieldOwnedBy(field, "drawing"));

    clearNameField(field);
    EXPECT_EQ(nameFieldText(field), "");
    EXPECT_FALSE(nameFieldOwnedBy(field, "drawing"));
    EXPECT_FALSE(nameFieldOwnedBy(field, ""));
}

TEST(NameField, ARestoreChangesTheFieldsIdentityButNotItsOwner)
{
    NameField<16> field;
    showInNameField(field, "pot", "Pot");
    const uint32_t before = field.restoreCount;
    noteNameRestored(field);
    showInNameField(field, "pot", "Pot");
    EXPECT_NE(field.restoreCount, before);
    EXPECT_TRUE(nameFieldOwnedBy(field, "pot"));
}

} // namespace
} // namespace kavro_engine
